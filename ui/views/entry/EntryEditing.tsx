// The Entry view's edit screen: a header with the date, the save status, the menu and Read; the
// edit session's recorder; the editor; the photo drawer while open. The menu, the file chooser, a
// delete question and the lightbox come from the view, which shows them in both modes.
import { ChevronLeft } from "lucide-react";
import type { MutableRefObject, ReactNode, RefObject } from "react";
import type { SelectionRange } from "../../editor/selection";
import { BoundReplayRecorder, type ReplayBinding } from "../../editor/useReplayRecorder";
import { WriteArea, type WriteAreaHandle } from "../../editor/WriteArea";
import { DRAG_REGION } from "../../host/dragRegion";
import { EntryDateline, type EntryDate } from "../editing/EntryDateline";
import { SaveStatus } from "../editing/SaveStatus";

export interface EntryEditingProps {
  filename: string;
  body: string;
  date: EntryDate;
  onBack: () => void;
  saves: { saving: boolean; error: string | null };
  onRead: () => void;
  /** The writing chrome's controls: shown for the header, hidden while the user writes. */
  chrome: { show: () => void; hide: () => void };
  areaRef: RefObject<WriteAreaHandle>;
  bindRef: MutableRefObject<ReplayBinding | null>;
  onBodyChange: (body: string) => void;
  onImageFiles: (files: File[]) => void;
  /** Where the editor's selection and scroll position are kept for the next edit session. */
  caret: { onSelectionSnapshot: (selection: SelectionRange) => void; onScroll: (top: number) => void };
  drawer: ReactNode;
  menu: ReactNode;
  fileInput: ReactNode;
  question: ReactNode;
  lightbox: ReactNode;
}

export function EntryEditing(props: EntryEditingProps) {
  const { chrome, areaRef, bindRef, caret } = props;
  const { body } = props;
  return (
    <div className="entry-view">
      <header className="entry-view__header" {...DRAG_REGION} onFocus={chrome.show}>
        <button type="button" className="entry-view__back" aria-label="Back" title="Back (ctrl+[)" onClick={props.onBack}>
          <ChevronLeft size={20} strokeWidth={1.75} />
        </button>
        <EntryDateline date={props.date} className="entry-view__date" />
        <div className="entry-view__actions">
          <SaveStatus saves={props.saves} kind="entry" />
          {props.menu}
          <button
            type="button"
            className="entry-view__read"
            aria-label="Switch to read mode"
            title="Read (ctrl+E or esc)"
            onPointerDown={chrome.show}
            onClick={props.onRead}
          >
            Read
          </button>
        </div>
      </header>
      <BoundReplayRecorder location={{ filename: props.filename }} initialBody={body} bindRef={bindRef} />
      <div className="entry-view__body entry-view__body--editing">
        <WriteArea
          ref={areaRef}
          body={body}
          onBodyChange={props.onBodyChange}
          replayRef={bindRef}
          onImageFiles={props.onImageFiles}
          onSelectionSnapshot={caret.onSelectionSnapshot}
          onScroll={caret.onScroll}
          onInput={chrome.hide}
          onPointerDown={chrome.hide}
          onBlur={chrome.show}
        />
      </div>
      {props.fileInput}
      {props.drawer}
      {props.question}
      {props.lightbox}
    </div>
  );
}
