// A line's notes as the view shows them and the one note input open at a time: a note added or
// changed shows at once, then the notes the App answers with (its own again when it could not
// change the entry). An emptied note is deleted.
import { useCallback, useRef, useState } from "react";
import type { Note } from "../../journal/notes";
import type { ReflectionScriptItem } from "./reflectionScript";
import { useLineOverrides } from "./useLineOverrides";

/** What the App answers after a note change: the line's notes as they now stand. */
export interface LineNotesAnswer {
  notes: Note[];
}

export interface NoteEditState {
  key: string;
  /** null for a new note */
  id: string | null;
}

export interface LineNoteCallbacks {
  notesOf?: (line: string) => Note[];
  onAddNote?: (date: string, line: string, text: string) => Promise<LineNotesAnswer | null>;
  onEditNote?: (date: string, line: string, noteId: string, text: string) => Promise<LineNotesAnswer | null>;
}

export interface LineNotesState {
  notesNow: (line: string) => Note[];
  noteEdit: NoteEditState | null;
  draft: string;
  setDraft: (text: string) => void;
  openNoteInput: (key: string, note: Note | null) => void;
  cancelNote: () => void;
  commitNote: (item: ReflectionScriptItem) => Promise<void>;
}

export function useLineNotes({ notesOf, onAddNote, onEditNote }: LineNoteCallbacks): LineNotesState {
  const [noteEdit, setNoteEdit] = useState<NoteEditState | null>(null);
  const [draft, setDraft] = useState("");
  const [overrides, setOverride] = useLineOverrides<Note[]>();
  const editing = useRef<NoteEditState | null>(null);

  const notesNow = useCallback(
    (text: string): Note[] => overrides.get(text) ?? notesOf?.(text) ?? [],
    [overrides, notesOf],
  );

  const openNoteInput = (key: string, note: Note | null): void => {
    const state = { key, id: note ? note.id : null };
    editing.current = state;
    setNoteEdit(state);
    setDraft(note ? note.text : "");
  };

  const cancelNote = (): void => {
    editing.current = null;
    setNoteEdit(null);
  };

  const commitNote = async (item: ReflectionScriptItem): Promise<void> => {
    const state = editing.current;
    // Enter and the blur that follows when the input goes would otherwise both commit.
    if (!state || state.key !== item.key) return;
    editing.current = null;
    setNoteEdit(null);
    const text = draft.trim();
    const date = item.sourceDate ?? "";
    const before = notesNow(item.text);
    if (state.id === null) {
      if (!onAddNote || text === "") return;
      setOverride(item.text, [...before, { id: `pending-${before.length}`, text }]);
      const answer = await onAddNote(date, item.text, text);
      setOverride(item.text, answer ? answer.notes : null);
      return;
    }
    const id = state.id;
    const note = before.find((candidate) => candidate.id === id);
    if (!onEditNote || !note || note.text === text) return;
    setOverride(
      item.text,
      text === "" ? before.filter((candidate) => candidate.id !== id) : before.map((candidate) => (candidate.id === id ? { id, text } : candidate)),
    );
    const answer = await onEditNote(date, item.text, id, text);
    setOverride(item.text, answer ? answer.notes : null);
  };

  return { notesNow, noteEdit, draft, setDraft, openNoteInput, cancelNote, commitNote };
}
