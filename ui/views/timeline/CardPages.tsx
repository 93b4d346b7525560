// The Timeline's cards in blocks of one page each. Each page the list grows by re-renders the view;
// kept in blocks, React passes over a page that did not change as one element, and the engine lays
// out the new block's cards, where a flat list of every card had both go over all of them again
// for each page added.
import { memo, useRef } from "react";
import type { EntryMeta } from "../../journal/journalIndex";
import { EntryCard, HighlightCard } from "./EntryCard";
import { useClippedPreviews } from "./previewClip";
import type { HighlightFeedItem } from "./timelineModel";

// A change of the index cuts the feed into fresh pages; a page holding the same records in the
// same order is the same page, and is neither rendered nor has its previews measured again.
function sameItems<T>(a: readonly T[], b: readonly T[], same: (x: T, y: T) => boolean): boolean {
  return a === b || (a.length === b.length && a.every((item, at) => same(item, b[at])));
}

const sameHighlight = (a: HighlightFeedItem, b: HighlightFeedItem) => a.key === b.key && a.text === b.text && a.meta === b.meta;

export const EntryCardPage = memo(function EntryCardPage({
  metas,
  onSelect,
}: {
  metas: readonly EntryMeta[];
  onSelect: (meta: EntryMeta) => void;
}) {
  const pageRef = useRef<HTMLDivElement>(null);
  useClippedPreviews(pageRef);
  return (
    <div ref={pageRef} className="timeline-view__page">
      {metas.map((meta) => (
        <EntryCard key={meta.id} meta={meta} onSelect={onSelect} />
      ))}
    </div>
  );
}, (before, after) => before.onSelect === after.onSelect && sameItems(before.metas, after.metas, Object.is));

export const HighlightCardPage = memo(function HighlightCardPage({
  items,
  onSelect,
}: {
  items: readonly HighlightFeedItem[];
  onSelect: (meta: EntryMeta, highlight: string) => void;
}) {
  return (
    <div className="timeline-view__page">
      {items.map((item) => (
        <HighlightCard key={item.key} meta={item.meta} text={item.text} onSelect={onSelect} />
      ))}
    </div>
  );
}, (before, after) => before.onSelect === after.onSelect && sameItems(before.items, after.items, sameHighlight));
