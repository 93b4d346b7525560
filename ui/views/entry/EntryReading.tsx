// The Entry view's reading screen: the top bar that steps aside, the rendered entry with its
// plate of photos, the highlight pill and the note peek. The menu, the file chooser, a delete
// question and the lightbox come from the view, which shows them in both modes.
import { ChevronLeft } from "lucide-react";
import { useEffect, useRef, type FocusEvent, type MouseEvent, type ReactNode, type RefObject } from "react";
import { NotePeek, type NotePeekState } from "../../reading/NotePeek";
import { DRAG_REGION } from "../../host/dragRegion";
import { EntryDateline, type EntryDate } from "../editing/EntryDateline";
import type { HighlightPill } from "./entryTypes";
import type { ReadingClicks } from "./useReadingClicks";

export interface EntryReadingProps {
  date: EntryDate;
  onBack: () => void;
  chrome: {
    topbarHidden: boolean;
    scrolling: boolean;
    onBodyScroll: () => void;
    topbarRef: RefObject<HTMLDivElement>;
    onTopbarFocus: () => void;
    onTopbarBlur: (event: FocusEvent<HTMLElement>) => void;
  };
  contentRef: RefObject<HTMLDivElement>;
  html: string;
  clicks: ReadingClicks;
  onContentContextMenu: (event: MouseEvent<HTMLDivElement>) => void;
  onContentLeave: () => void;
  plate: ReactNode;
  pill: HighlightPill | null;
  onPill: (pill: HighlightPill) => void;
  peek: NotePeekState | null;
  menu: ReactNode;
  fileInput: ReactNode;
  question: ReactNode;
  lightbox: ReactNode;
}

// The reading body takes the keyboard's focus when nothing has it (the card or the editor that
// had it is gone, or stands in a view kept hidden behind this one), so that the arrow keys, Page
// Up and Down, Space and Home and End scroll the entry: from the page itself they reach no scroll
// container.
function useScrollKeys(body: RefObject<HTMLDivElement>): void {
  useEffect(() => {
    const focused = document.activeElement;
    if (!focused || focused === document.body || focused.closest('[aria-hidden="true"]')) body.current?.focus({ preventScroll: true });
  }, [body]);
}

export function EntryReading(props: EntryReadingProps) {
  const { pill, onPill, contentRef, clicks } = props;
  const bodyRef = useRef<HTMLDivElement>(null);
  useScrollKeys(bodyRef);
  const { topbarHidden, scrolling, onBodyScroll, topbarRef, onTopbarFocus, onTopbarBlur } = props.chrome;
  const rootClass = scrolling ? "entry-view entry-view--reading is-scrolling" : "entry-view entry-view--reading";
  return (
    <div className={rootClass}>
      <div
        ref={topbarRef}
        className={topbarHidden ? "entry-view__topbar entry-view__topbar--hidden" : "entry-view__topbar"}
        {...DRAG_REGION}
        onFocus={onTopbarFocus}
        onBlur={onTopbarBlur}
      >
        <button type="button" className="entry-view__topbar-btn" aria-label="Back" title="Back (ctrl+[ or esc)" onClick={props.onBack}>
          <ChevronLeft size={18} strokeWidth={1.75} />
        </button>
        <EntryDateline date={props.date} className="entry-view__topbar-date" />
        {props.menu}
      </div>
      <div ref={bodyRef} className="entry-view__body scroll-gutter" tabIndex={-1} onScroll={onBodyScroll} onClick={clicks.onBodyClick}>
        <div className="entry-view__reading-column">
          <div
            ref={contentRef}
            className="entry-view__content prose"
            onClick={clicks.onContentClick}
            onMouseMove={clicks.onContentMouseMove}
            onMouseLeave={props.onContentLeave}
            onContextMenu={props.onContentContextMenu}
            dangerouslySetInnerHTML={{ __html: props.html }}
          />
          {props.plate}
        </div>
      </div>
      {props.fileInput}
      {props.question}
      {pill && (
        <button
          type="button"
          className="entry-view__highlight-pill"
          style={{ left: pill.x, top: pill.y }}
          onPointerDown={(event) => event.nativeEvent.stopPropagation()}
          onClick={() => onPill(pill)}
        >
          {pill.mode === "add" ? "Highlight" : "Remove highlight"}
        </button>
      )}
      {props.lightbox}
      <NotePeek peek={props.peek} />
    </div>
  );
}
