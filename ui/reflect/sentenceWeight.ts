// The weight reflection generation gives a sentence from what the writer did with it: highlighted
// and noted lines count more, a disliked one almost not at all, one just shown rests a while, and
// one shown often without being opened fades.
import { count, getSentenceRecord, type EngagementStore, type SentenceEngagement } from "./engagementRecords";

export const HIGHLIGHTED_FACTOR = 2;
export const NOTED_FACTOR = 2.5;
export const DISLIKED_WEIGHT = 0.05;
export const RESPONDED_FACTOR = 0.15;
export const COOLDOWN_BASE_MS = 604_800_000;
export const COOLDOWN_MAX_DOUBLINGS = 5;
export const COOLDOWN_FACTOR = 0.75;
export const OPEN_BONUS = 0.15;
export const MAX_COUNTED_OPENS = 4;
export const IMPRESSION_DECAY = 0.85;
export const MAX_COUNTED_IMPRESSIONS = 12;

function nonEmptyText(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

export function isInCooldown(record: SentenceEngagement, now?: number): boolean {
  if (now === undefined || !nonEmptyText(record.lastShownAt)) return false;
  const shown = Date.parse(record.lastShownAt);
  if (Number.isNaN(shown)) return false;
  const doublings = Math.min(count(record.resurfaces), COOLDOWN_MAX_DOUBLINGS);
  return now - shown < COOLDOWN_BASE_MS * 2 ** doublings;
}

export function sentenceWeight(
  record: SentenceEngagement | undefined,
  now?: number,
  highlighted = false,
  noted = false,
): number {
  const base = (highlighted ? HIGHLIGHTED_FACTOR : 1) * (noted ? NOTED_FACTOR : 1);
  if (!record) return base;
  if (record.disliked === true) return DISLIKED_WEIGHT;
  let weight = 1;
  const responded = nonEmptyText(record.respondedAt);
  if (responded) weight *= RESPONDED_FACTOR;
  if (highlighted || noted) weight *= isInCooldown(record, now) ? COOLDOWN_FACTOR : base;
  const opens = count(record.opens);
  weight *= 1 + Math.min(opens, MAX_COUNTED_OPENS) * OPEN_BONUS;
  if (!highlighted && !noted && opens === 0 && !responded) {
    weight *= IMPRESSION_DECAY ** Math.min(count(record.impressions), MAX_COUNTED_IMPRESSIONS);
  }
  return weight;
}

export function makeSentenceWeigher(
  store: EngagementStore,
  now?: number,
  isHighlighted?: (sentence: string) => boolean,
  isNoted?: (sentence: string) => boolean,
): (sentence: string) => number {
  return (sentence) =>
    sentenceWeight(
      getSentenceRecord(store, sentence),
      now,
      isHighlighted?.(sentence) ?? false,
      isNoted?.(sentence) ?? false,
    );
}
