// Every entry as a card, newest first, or every highlight as a quote; long journals render a page
// of cards at a time and grow as the end of the list comes near.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { RotateCcw } from "lucide-react";
import { useStorage } from "../../context/StorageContext";
import type { EntryMeta } from "../../journal/journalIndex";
import { EntryCardPage, HighlightCardPage } from "./CardPages";
import {
  currentTimelineFeed,
  feedPages,
  highlightFeed,
  nextPageCount,
  rememberTimelineFeed,
  rememberTimelineScrollTop,
  renderedPages,
  savedTimelineScrollTop,
  timelineFeedCounts,
  timelineOrder,
  type TimelineFeed,
} from "./timelineModel";

export interface TimelineViewProps {
  onSelectEntry: (meta: EntryMeta, highlight?: string) => void;
  onNewEntry: () => void;
}

const SENTINEL_MARGIN = "800px";

export function TimelineView({ onSelectEntry, onNewEntry }: TimelineViewProps) {
  const { index, reloadIndex } = useStorage();
  const [feed, setFeed] = useState<TimelineFeed>(currentTimelineFeed);
  const [count, setCount] = useState(() => timelineFeedCounts[currentTimelineFeed]);
  const listRef = useRef<HTMLDivElement>(null);
  const sentinelRef = useRef<HTMLDivElement>(null);

  const ordered = useMemo(() => timelineOrder(index), [index]);
  const highlights = useMemo(() => highlightFeed(ordered), [ordered]);
  const entryPages = useMemo(() => feedPages(ordered), [ordered]);
  const highlightPages = useMemo(() => feedPages(highlights), [highlights]);
  const length = feed === "all" ? ordered.length : highlights.length;
  const showsList = length > 0;

  const chooseFeed = (next: TimelineFeed) => {
    rememberTimelineFeed(next);
    setFeed(next);
    setCount(timelineFeedCounts[next]);
  };

  // Before the first paint, so the list never flashes at its top when the user comes back.
  useLayoutEffect(() => {
    if (listRef.current) listRef.current.scrollTop = savedTimelineScrollTop;
  }, []);

  useEffect(() => {
    const list = listRef.current;
    if (!list) return undefined;
    const onScroll = () => rememberTimelineScrollTop(list.scrollTop);
    list.addEventListener("scroll", onScroll, { passive: true });
    return () => list.removeEventListener("scroll", onScroll);
  }, [feed, showsList]);

  useEffect(() => {
    const list = listRef.current;
    const sentinel = sentinelRef.current;
    if (!list || !sentinel || count >= length) return undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        const grown = nextPageCount(count, length);
        timelineFeedCounts[feed] = grown;
        setCount(grown);
      },
      { root: list, rootMargin: SENTINEL_MARGIN },
    );
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [feed, count, length]);

  const sentinel =
    count < length ? <div ref={sentinelRef} className="timeline-view__sentinel" aria-hidden="true" /> : null;

  let content;
  if (feed === "highlights" && !showsList) {
    content = (
      <div className="timeline-view__empty">
        <p>No highlights yet.</p>
        <p className="timeline-view__empty-hint">Select a line while reading an entry and choose Highlight.</p>
      </div>
    );
  } else if (feed === "all" && !showsList) {
    content = (
      <div className="timeline-view__empty">
        <p>No entries yet.</p>
        <button type="button" className="timeline-view__new-btn" onClick={onNewEntry}>
          Write your first entry
        </button>
      </div>
    );
  } else {
    content = (
      <div ref={listRef} className="timeline-view__list scroll-gutter scroll-gutter--thumb">
        {feed === "all"
          ? renderedPages(entryPages, count).map((metas, at) => (
              <EntryCardPage key={at} metas={metas} onSelect={onSelectEntry} />
            ))
          : renderedPages(highlightPages, count).map((items, at) => (
              <HighlightCardPage key={at} items={items} onSelect={onSelectEntry} />
            ))}
        {sentinel}
      </div>
    );
  }

  return (
    <div className="timeline-view">
      <header className="timeline-view__header">
        <h1 className="timeline-view__title">Journal</h1>
        <div className="timeline-view__feeds" role="tablist" aria-label="Timeline feed">
          {(["all", "highlights"] as const).map((option) => (
            <button
              key={option}
              type="button"
              role="tab"
              aria-selected={feed === option}
              className={feed === option ? "timeline-view__feed timeline-view__feed--active" : "timeline-view__feed"}
              onClick={() => chooseFeed(option)}
            >
              {option === "all" ? "All" : "Highlights"}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="timeline-view__refresh"
          aria-label="Refresh"
          title="Refresh"
          onClick={() => void reloadIndex()}
        >
          <RotateCcw size={18} strokeWidth={1.75} />
        </button>
      </header>
      {content}
    </div>
  );
}
