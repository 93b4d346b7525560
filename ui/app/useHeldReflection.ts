// The reflection Reflect shows, with the lookups that came with it and what was changed from
// Reflect since (highlights toggled, notes added or edited), written into the entries' files; and
// the one way a reflection is built and shown, for a journal being opened and for a visit to
// Reflect alike: held only while its journal is still the open one, shown only if the user has
// not moved on meanwhile.
import { useCallback, useMemo, useState } from "react";
import type { DirHandle } from "../host/storage";
import { isSentenceHighlighted, toggleSentenceHighlight } from "../journal/highlights";
import type { IndexWriter } from "../journal/indexWriter";
import { addNote, editNote, notesOfSentence, type Note } from "../journal/notes";
import { patchEntryInIndex } from "../journal/patchEntry";
import type { Reflection, ReflectionBundle } from "../reflect/reflection";
import type { TypingScript } from "../replay/typingScript";
import type { LineNotesAnswer } from "../views/reflect/ReflectView";
import { loadReflection, Reflect } from "./lazyScreens";
import type { Navigation } from "./useNavigation";

export interface HeldReflection {
  reflection: Reflection;
  standoutScript: TypingScript | null;
  highlightedOf: (sentence: string) => boolean;
  notesOf: (sentence: string) => Note[];
  toggleHighlightInEntry: (date: string, sentence: string) => Promise<boolean | null>;
  addNoteInEntry: (date: string, sentence: string, text: string) => Promise<LineNotesAnswer | null>;
  editNoteInEntry: (date: string, sentence: string, noteId: string, text: string) => Promise<LineNotesAnswer | null>;
}

type WhenInstalled = (folder: DirHandle, writer: IndexWriter, isCurrent: () => boolean) => Promise<void>;

/** The navigation as a reflection being built uses it: what moved meanwhile, and the move. */
export type ReflectionMoves = Pick<Navigation, "current" | "dispatch">;

export interface ReflectionHolder {
  held: HeldReflection | null;
  adopt: (bundle: ReflectionBundle, script: TypingScript | null) => void;
  clear: () => void;
  /**
   * Called as a journal's opening begins, so that the user's moves count from then; what it
   * answers builds the journal's reflection once it is installed, with the standout's typing
   * script, and shows Reflect unless the user moved on.
   */
  buildOnOpening: (navigation: ReflectionMoves) => WhenInstalled;
  /**
   * Going to Reflect: a held reflection is shown as it is; else one is built (without a typing
   * script: from here on Reflect shows its lines at once) and shown, or the Write view when none
   * comes, unless the user moved on.
   */
  goToReflect: (navigation: ReflectionMoves) => Promise<void>;
}

interface Adopted {
  bundle: ReflectionBundle;
  script: TypingScript | null;
}

type OpenJournal = () => { root: DirHandle | null; writer: IndexWriter | null };

function movedOnSince(navigation: ReflectionMoves): () => boolean {
  const atStart = navigation.current().navigations;
  return () => navigation.current().navigations !== atStart;
}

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

  // Builds and holds a reflection of the journal given; answers whether one is held. A reflection
  // whose journal was replaced meanwhile is dropped: its lines lead into another folder.
  const build = useCallback(
    async (folder: DirHandle, writer: IndexWriter, withScript: boolean, stillOpen: () => boolean): Promise<boolean> => {
      // Reflect is shown as soon as its reflection is built: its view comes meanwhile.
      void Reflect.preload();
      try {
        const reflect = await loadReflection();
        const bundle = await reflect.buildReflection(folder, writer.current());
        if (!bundle || !stillOpen()) return false;
        const script = withScript ? await reflect.loadStandoutScript(folder, writer.current(), bundle.reflection) : null;
        if (!stillOpen()) return false;
        adopt(bundle, script);
        return true;
      } catch (error) {
        console.error("[reflect] could not build a reflection", error);
        return false;
      }
    },
    [adopt],
  );

  const buildOnOpening = useCallback(
    (navigation: ReflectionMoves): WhenInstalled => {
      const movedOn = movedOnSince(navigation);
      return async (folder, writer, isCurrent) => {
        const held = await build(folder, writer, true, isCurrent);
        if (held && !movedOn()) navigation.dispatch({ type: "show", view: "reflection" });
      };
    },
    [build],
  );

  const reflectionHeld = adopted !== null;
  const goToReflect = useCallback(
    async (navigation: ReflectionMoves) => {
      if (reflectionHeld) {
        navigation.dispatch({ type: "go", view: "reflection" });
        return;
      }
      navigation.dispatch({ type: "skipAnimations" });
      const movedOn = movedOnSince(navigation);
      const { root, writer } = journal();
      const held = root !== null && writer !== null && (await build(root, writer, false, () => journal().writer === writer));
      // The user moved on while the reflection was built: it waits for their next visit.
      if (movedOn()) return;
      navigation.dispatch(held ? { type: "go", view: "reflection" } : { type: "noReflection" });
    },
    [reflectionHeld, journal, build],
  );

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

  return { held, adopt, clear, buildOnOpening, goToReflect };
}
