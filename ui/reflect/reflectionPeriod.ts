// Which past period a reflection is drawn from: the last month when there is writing in it, else
// this time of year in earlier years, else the last three months, else the newest entries; and
// the evenly spread sample of it that a build reads.
import type { EntryMeta } from "../journal/journalIndex";
import { newestFirst, timeOf } from "./timestamps";

export const RECENT_WINDOW_DAYS = 30;
export const SAME_DAY_WINDOW_DAYS = 7;
export const LONGER_WINDOW_DAYS = 90;
export const FALLBACK_POOL_SIZE = 20;
export const SAMPLE_LIMIT = 40;

export const ON_THIS_DAY_LABEL = "ON THIS DAY";
export const RECENTLY_LABEL = "RECENTLY";

const DAY_MS = 86_400_000;

export interface Pool {
  records: EntryMeta[];
  /** The label that names the period in place of its dates, when the period has one. */
  label: string | null;
}

export function dayOfYear(date: Date): number {
  const start = new Date(date.getFullYear() - 1, 11, 31);
  return Math.floor((date.getTime() - start.getTime()) / DAY_MS);
}

function daysBefore(now: Date, days: number): number {
  const moment = new Date(now.getTime());
  moment.setDate(moment.getDate() - days);
  return moment.getTime();
}

// Each record's time is parsed once, into a flat array: the index may hold tens of thousands.
export function choosePool(metas: readonly EntryMeta[], now: Date): Pool {
  const times = new Float64Array(metas.length);
  metas.forEach((meta, i) => {
    times[i] = timeOf(meta.created);
  });
  const where = (test: (time: number) => boolean) => metas.filter((_, i) => test(times[i]));

  const recentFrom = daysBefore(now, RECENT_WINDOW_DAYS);
  const recent = where((time) => time >= recentFrom);
  if (recent.length > 0) return { records: recent, label: null };

  const year = now.getFullYear();
  const today = dayOfYear(now);
  const sameTimeOfYear = where((time) => {
    if (Number.isNaN(time)) return false;
    const date = new Date(time);
    if (date.getFullYear() === year) return false;
    // The wrap counts every year as 366 days long, so the turn of the year is never a wall.
    const d = Math.abs(dayOfYear(date) - today);
    return Math.min(d, 366 - d) <= SAME_DAY_WINDOW_DAYS;
  });
  if (sameTimeOfYear.length > 0) return { records: sameTimeOfYear, label: ON_THIS_DAY_LABEL };

  const longerFrom = daysBefore(now, LONGER_WINDOW_DAYS);
  const longer = where((time) => time >= longerFrom);
  if (longer.length > 0) return { records: longer, label: RECENTLY_LABEL };

  const order = metas.map((_, i) => i).sort((x, y) => newestFirst(times[x], times[y]));
  return { records: order.slice(0, FALLBACK_POOL_SIZE).map((i) => metas[i]), label: null };
}

export function samplePool<T>(pool: readonly T[]): T[] {
  const step = pool.length > SAMPLE_LIMIT ? Math.floor(pool.length / SAMPLE_LIMIT) : 1;
  const sample: T[] = [];
  for (let i = 0; i < pool.length && sample.length < SAMPLE_LIMIT; i += step) sample.push(pool[i]);
  return sample;
}
