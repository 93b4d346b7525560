// Which past entries the rediscovery view brings back today, and how it labels them.
import type { EntryMeta } from "../../journal/journalIndex";

export const NEAR_DAYS = 3;

const YEARS_IN_WORDS: Record<number, string> = {
  1: "A year ago",
  2: "Two years ago",
  3: "Three years ago",
  4: "Four years ago",
  5: "Five years ago",
};

/**
 * Entries of earlier years written this month within three days of today's day of the month,
 * with text or photos; those with photos first, then the newest. Days are compared within the
 * month only, so the end of last month never counts as near the start of this one.
 */
export function rediscoveryCandidates(index: readonly EntryMeta[], today: Date): EntryMeta[] {
  const kept = index
    .map((meta) => ({ meta, date: new Date(meta.created) }))
    .filter(({ meta, date }) => {
      if (Number.isNaN(date.getTime())) return false;
      const hasText = typeof meta.preview === "string" && meta.preview.trim() !== "";
      return (
        date.getFullYear() < today.getFullYear() &&
        (hasText || meta.hasPhotos === true) &&
        date.getMonth() === today.getMonth() &&
        Math.abs(date.getDate() - today.getDate()) <= NEAR_DAYS
      );
    });
  kept.sort((x, y) => {
    const photos = Number(y.meta.hasPhotos === true) - Number(x.meta.hasPhotos === true);
    return photos !== 0 ? photos : y.date.getTime() - x.date.getTime();
  });
  return kept.map((item) => item.meta);
}

export function yearsAgoLabel(timestamp: string, now: Date = new Date()): string {
  const years = now.getFullYear() - new Date(timestamp).getFullYear();
  return YEARS_IN_WORDS[years] ?? `${years} years ago`;
}

export function formatSlideDate(timestamp: string): string {
  return new Date(timestamp).toLocaleDateString("en-GB", {
    weekday: "long",
    day: "numeric",
    month: "long",
    year: "numeric",
  });
}
