// The Timeline's order, its two feeds and the paging state that outlives the view: the feed, the
// number of cards rendered in each feed and the list's scroll position stay as the user left them
// for as long as the interface runs.
import type { EntryMeta } from "../../journal/journalIndex";
import { formatEntryDateTime } from "../../journal/naturalDate";

export type TimelineFeed = "all" | "highlights";

export interface HighlightFeedItem {
  key: string;
  text: string;
  meta: EntryMeta;
}

export const TIMELINE_PAGE_SIZE = 150;
export const PREVIEW_CHARS = 100;

export let currentTimelineFeed: TimelineFeed = "all";
export const timelineFeedCounts: Record<TimelineFeed, number> = {
  all: TIMELINE_PAGE_SIZE,
  highlights: TIMELINE_PAGE_SIZE,
};
export let savedTimelineScrollTop = 0;

export function rememberTimelineFeed(feed: TimelineFeed): void {
  currentTimelineFeed = feed;
}

export function rememberTimelineScrollTop(top: number): void {
  savedTimelineScrollTop = top;
}

/** Puts the module's paging state back to where a fresh start leaves it. */
export function resetTimelineState(): void {
  currentTimelineFeed = "all";
  timelineFeedCounts.all = TIMELINE_PAGE_SIZE;
  timelineFeedCounts.highlights = TIMELINE_PAGE_SIZE;
  savedTimelineScrollTop = 0;
}

// A record whose date cannot be read sorts after every dated one (it has no place in time), in
// index order among its kind.
function createdTime(meta: EntryMeta): number {
  const time = new Date(meta.created).getTime();
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
}

/** Newest first; records of the same time keep their index order. */
export function timelineOrder(index: readonly EntryMeta[]): EntryMeta[] {
  return index
    .map((meta, at) => ({ meta, at, time: createdTime(meta) }))
    .sort((x, y) => (x.time === y.time ? x.at - y.at : y.time - x.time))
    .map((item) => item.meta);
}

export function highlightFeed(ordered: readonly EntryMeta[]): HighlightFeedItem[] {
  const items: HighlightFeedItem[] = [];
  for (const meta of ordered) {
    const highlights = Array.isArray(meta.highlights) ? meta.highlights : [];
    highlights.forEach((text, at) => items.push({ key: `${meta.id}-${at}`, text, meta }));
  }
  return items;
}

/**
 * The first `count` items of a feed in pages of `TIMELINE_PAGE_SIZE`. A page that is whole is the
 * very array `pages` holds for it, so an unchanged page stays the same from render to render.
 */
export function renderedPages<T>(pages: readonly (readonly T[])[], count: number): (readonly T[])[] {
  const shown: (readonly T[])[] = [];
  for (let at = 0; at * TIMELINE_PAGE_SIZE < count && at < pages.length; at++) {
    const page = pages[at];
    const length = Math.min(page.length, count - at * TIMELINE_PAGE_SIZE);
    shown.push(length === page.length ? page : page.slice(0, length));
  }
  return shown;
}

/** A feed cut into pages of `TIMELINE_PAGE_SIZE`. */
export function feedPages<T>(items: readonly T[]): (readonly T[])[] {
  const pages: (readonly T[])[] = [];
  for (let at = 0; at < items.length; at += TIMELINE_PAGE_SIZE) pages.push(items.slice(at, at + TIMELINE_PAGE_SIZE));
  return pages;
}

/** The count after the sentinel came into reach: one page more, never past the feed's end. */
export function nextPageCount(count: number, length: number): number {
  return Math.min(count + TIMELINE_PAGE_SIZE, length);
}

export function clipPreview(preview: string): string {
  return preview.length > PREVIEW_CHARS ? `${preview.slice(0, PREVIEW_CHARS)}…` : preview;
}

/** A card's date: the entry's date and 24-hour time in British English, with the weekday. */
export function formatCardDate(timestamp: string): string {
  return formatEntryDateTime(timestamp);
}
