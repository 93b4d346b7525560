import { Fragment, useEffect, useRef, type KeyboardEvent, type MouseEvent } from "react";
import type { Note } from "../../journal/notes";
import { noteDateLabel } from "../../reading/noteRendering";

export interface LineNotesProps {
  notes: readonly Note[];
  /** The id of the note whose input is open; null for a new note; undefined when none is open. */
  editingId: string | null | undefined;
  draft: string;
  onDraftChange: (text: string) => void;
  onEditNote: (note: Note) => void;
  onCommit: () => void;
  onCancel: () => void;
}

// Notes and their input belong to the note, never to a tap on the line they sit under.
const keepFromLine = (event: MouseEvent): void => event.stopPropagation();

function NoteInput({ draft, onDraftChange, onCommit, onCancel }: Pick<LineNotesProps, "draft" | "onDraftChange" | "onCommit" | "onCancel">) {
  const inputRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    inputRef.current?.focus();
  }, []);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>): void => {
    if (event.key === "Enter") {
      event.preventDefault();
      onCommit();
    } else if (event.key === "Escape") {
      // The view's own Escape handling (leaving Reflect) must not see this one.
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      onCancel();
    }
  };
  return (
    <input
      ref={inputRef}
      className="reflection__note-input"
      placeholder="Respond…"
      aria-label="Your response to this line"
      value={draft}
      onChange={(event) => onDraftChange(event.target.value)}
      onKeyDown={onKeyDown}
      onBlur={onCommit}
      onClick={keepFromLine}
    />
  );
}

/** The responses under a Reflect line, each editable in place, and the input for a new one. */
export function LineNotes({ notes, editingId, draft, onDraftChange, onEditNote, onCommit, onCancel }: LineNotesProps) {
  if (notes.length === 0 && editingId === undefined) return null;
  const input = <NoteInput draft={draft} onDraftChange={onDraftChange} onCommit={onCommit} onCancel={onCancel} />;
  return (
    <div className="reflection__notes" onClick={keepFromLine}>
      {notes.map((note) => {
        if (editingId === note.id) return <Fragment key={note.id}>{input}</Fragment>;
        const dateLabel = noteDateLabel(note.id);
        return (
          <p
            key={note.id}
            className="reflection__note reflection__note--editable"
            title="Edit this response"
            onClick={() => onEditNote(note)}
          >
            {dateLabel !== null && <span className="reflection__note-date">{dateLabel}</span>}
            {note.text}
          </p>
        );
      })}
      {editingId === null && input}
    </div>
  );
}

