import { memo, type KeyboardEvent } from "react";
import { Camera } from "lucide-react";
import type { EntryMeta } from "../../journal/journalIndex";
import { clipPreview, formatCardDate } from "./timelineModel";

function onEnter(action: () => void) {
  return (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      action();
    }
  };
}

// Cards are memoised: each page the Timeline adds re-renders the list, and the cards already
// shown must not be rendered again every time.
export const EntryCard = memo(function EntryCard({
  meta,
  onSelect,
}: {
  meta: EntryMeta;
  onSelect: (meta: EntryMeta) => void;
}) {
  const date = formatCardDate(meta.created);
  const select = () => onSelect(meta);
  const preview = typeof meta.preview === "string" ? meta.preview : "";
  return (
    <article
      className="entry-card"
      role="button"
      tabIndex={0}
      aria-label={`Entry from ${date}`}
      onClick={select}
      onKeyDown={onEnter(select)}
    >
      <header className="entry-card__header">
        <time className="entry-card__date" dateTime={meta.created}>
          {date}
        </time>
        {meta.hasPhotos === true && (
          <span className="entry-card__badge" aria-label="Has photos">
            <Camera size={24} strokeWidth={1.75} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" />
          </span>
        )}
      </header>
      {preview !== "" ? (
        <p className="entry-card__preview">{clipPreview(preview)}</p>
      ) : (
        <p className="entry-card__preview entry-card__preview--empty">No text</p>
      )}
    </article>
  );
});

export const HighlightCard = memo(function HighlightCard({
  meta,
  text,
  onSelect,
}: {
  meta: EntryMeta;
  text: string;
  onSelect: (meta: EntryMeta, highlight: string) => void;
}) {
  const date = formatCardDate(meta.created);
  const select = () => onSelect(meta, text);
  return (
    <article
      className="entry-card entry-card--highlight"
      role="button"
      tabIndex={0}
      aria-label={`Highlight from ${date}`}
      onClick={select}
      onKeyDown={onEnter(select)}
    >
      <p className="entry-card__quote">{text}</p>
      <time className="entry-card__date" dateTime={meta.created}>
        {date}
      </time>
    </article>
  );
});
