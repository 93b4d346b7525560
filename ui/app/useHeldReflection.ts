// The reflection Reflect shows, with the lookups that came with it and what was changed from
// Reflect since (highlights toggled, notes added or edited), written into the entries' files.
import { useCallback, useMemo, useState } from "react";
import type { DirHandle } from "../host/storage";
import { isSentenceHighlighted, toggleSentenceHighlight } from "../journal/highlights";
import type { IndexWriter } from "../journal/indexWriter";
import { addNote, editNote, notesOfSentence, type Note } from "../journal/notes";
import { patchEntryInIndex } from "../journal/patchEntry";
import type { Reflection, ReflectionBundle } from "../reflect/reflection";
import type { TypingScript } from "../replay/typingScript";
import type { LineNotesAnswer } from "../views/reflect/ReflectView";

export interface HeldReflection {
  reflection: Reflection;
  standoutScript: TypingScript | null;
  highlightedOf: (sentence: string) => boolean;
  notesOf: (sentence: string) => Note[];
  toggleHighlightInEntry: (date: string, sentence: string) => Promise<boolean | null>;
  addNoteInEntry: (date: string, sentence: string, text: string) => Promise<LineNotesAnswer | null>;
  editNoteInEntry: (date: string, sentence: string, noteId: string, text: string) => Promise<LineNotesAnswer | null>;
}

export interface ReflectionHolder {
  held: HeldReflection | null;
  adopt: (bundle: ReflectionBundle, script: TypingScript | null) => void;
  clear: () => void;
}

interface Adopted {
  bundle: ReflectionBundle;
  script: TypingScript | null;
}

type OpenJournal = () => { root: DirHandle | null; writer: IndexWriter | null };

export function useHeldReflection(journal: OpenJournal): ReflectionHolder {
  const [adopted, setAdopted] = useState<Adopted | null>(null);
  const [highlightOverrides, setHighlightOverrides] = useState<ReadonlyMap<string, boolean>>(new Map());
  const [noteOverrides, setNoteOverrides] = useState<ReadonlyMap<string, Note[]>>(new Map());

  const adopt = useCallback((bundle: ReflectionBundle, script: TypingScript | null) => {
    setAdopted({ bundle, script });
    setHighlightOverrides(new Map());
    setNoteOverrides(new Map());
  }, []);
  const clear = useCallback(() => setAdopted(null), []);

  const patchByDate = useCallback(
    async (date: string, change: (body: string) => string | null): Promise<string | null> => {
      const { root, writer } = journal();
      if (!root || !writer || !date) return null;
      const meta = writer.current().find((record) => record.created === date);
      if (!meta) return null;
      const result = await patchEntryInIndex(root, writer.update, meta, change);
      return result ? result.body : null;
    },
    [journal],
  );

  const toggleHighlightInEntry = useCallback(
    async (date: string, sentence: string): Promise<boolean | null> => {
      try {
        const body = await patchByDate(date, (text) => toggleSentenceHighlight(text, sentence)?.body ?? null);
        if (body === null) return null;
        const state = isSentenceHighlighted(body, sentence);
        setHighlightOverrides((map) => new Map(map).set(sentence, state));
        return state;
      } catch (error) {
        console.error("Failed to toggle highlight:", error);
        return null;
      }
    },
    [patchByDate],
  );

  const changeNotes = useCallback(
    async (date: string, sentence: string, change: (body: string) => string | null, failure: string) => {
      try {
        const body = await patchByDate(date, change);
        if (body === null) return null;
        const notes = notesOfSentence(body, sentence);
        setNoteOverrides((map) => new Map(map).set(sentence, notes));
        return { notes } satisfies LineNotesAnswer;
      } catch (error) {
        console.error(failure, error);
        return null;
      }
    },
    [patchByDate],
  );

  const addNoteInEntry = useCallback(
    (date: string, sentence: string, text: string) =>
      changeNotes(date, sentence, (body) => addNote(body, sentence, text)?.body ?? null, "Failed to add note:"),
    [changeNotes],
  );
  const editNoteInEntry = useCallback(
    (date: string, sentence: string, noteId: string, text: string) =>
      changeNotes(date, sentence, (body) => editNote(body, noteId, text)?.body ?? null, "Failed to edit note:"),
    [changeNotes],
  );

  const held = useMemo<HeldReflection | null>(() => {
    if (!adopted) return null;
    const { bundle, script } = adopted;
    return {
      reflection: bundle.reflection,
      standoutScript: script,
      highlightedOf: (sentence) => highlightOverrides.get(sentence) ?? bundle.isHighlighted(sentence),
      notesOf: (sentence) => noteOverrides.get(sentence) ?? bundle.notesOf(sentence),
      toggleHighlightInEntry,
      addNoteInEntry,
      editNoteInEntry,
    };
  }, [adopted, highlightOverrides, noteOverrides, toggleHighlightInEntry, addNoteInEntry, editNoteInEntry]);

  return { held, adopt, clear };
}
