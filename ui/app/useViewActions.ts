// The root's view operations as the views, the commands and the keys call them: each one event
// of the navigation, but for `go` to Reflect, which may first build a reflection.
import { useCallback, useMemo } from "react";
import type { SettingsSectionId } from "../commands/commands";
import type { DirHandle } from "../host/storage";
import { entryRecordPath } from "../journal/entryFiles";
import type { IndexWriter } from "../journal/indexWriter";
import { makeEntryMeta, type EntryMeta } from "../journal/journalIndex";
import type { ReflectionBundle } from "../reflect/reflection";
import type { EntrySurfaceState } from "../views/entry/entryTypes";
import { draftHasContent, type DraftState } from "../views/write/draftState";
import type { DraftStore } from "./draft";
import { loadReflection, Reflect } from "./lazyScreens";
import { backTarget, type View } from "./navigation";
import type { ReflectionHolder } from "./useHeldReflection";
import type { Navigation } from "./useNavigation";

export interface ViewActions {
  newEntry: () => void;
  go: (view: View) => Promise<void>;
  back: () => void;
  openEntry: (meta: EntryMeta, flash?: string) => void;
  readEntry: (meta: EntryMeta, flash: string) => void;
  openReplay: (meta: EntryMeta, sentence?: string) => void;
  closeReplay: () => void;
  finishDraft: () => void;
  openSettings: (section?: SettingsSectionId) => void;
  handleSurfaceState: (surface: EntrySurfaceState) => void;
}

interface ViewActionPorts {
  navigation: Navigation;
  draft: DraftStore;
  reflection: ReflectionHolder;
  journal: () => { root: DirHandle | null; writer: IndexWriter | null };
  showNotice: (text: string, durationMs?: number) => void;
}

// The record a finished draft will have in the index, for the Entry view to open at once.
function draftRecord(state: DraftState): EntryMeta {
  const record = makeEntryMeta(state.draft, entryRecordPath(state.filename));
  return { ...record, hasPhotos: state.draft.photos.length > 0 || state.pendingPhotos.length > 0 };
}

export function useViewActions({ navigation, draft, reflection, journal, showNotice }: ViewActionPorts): ViewActions {
  const { dispatch, current } = navigation;
  const { held, adopt } = reflection;
  const reflectionHeld = held !== null;

  const buildReflection = useCallback(async (): Promise<ReflectionBundle | null> => {
    const { root, writer } = journal();
    if (!root || !writer) return null;
    try {
      const { buildReflection: build } = await loadReflection();
      return await build(root, writer.current());
    } catch (error) {
      console.error("[reflect] could not build a reflection", error);
      return null;
    }
  }, [journal]);

  const go = useCallback(
    async (next: View) => {
      if (next === "reflection" && !reflectionHeld) {
        dispatch({ type: "skipAnimations" });
        const navigationsAtStart = current().navigations;
        void Reflect.preload();
        const bundle = await buildReflection();
        if (bundle) adopt(bundle, null);
        // The user moved on while the reflection was built: it waits for their next visit.
        if (current().navigations !== navigationsAtStart) return;
        if (!bundle) {
          dispatch({ type: "noReflection" });
          return;
        }
      }
      dispatch({ type: "go", view: next });
    },
    [reflectionHeld, dispatch, current, buildReflection, adopt],
  );

  const closeReplay = useCallback(() => dispatch({ type: "closeReplay" }), [dispatch]);
  const back = useCallback(() => {
    const state = current();
    const target = backTarget(state);
    if (state.view === "replay") closeReplay();
    else if (target) void go(target);
  }, [current, go, closeReplay]);

  const newEntry = useCallback(() => {
    draft.begin();
    dispatch({ type: "show", view: "write" });
  }, [draft, dispatch]);

  const finishDraft = useCallback(() => {
    const state = draft.get();
    draft.begin();
    const record = draftHasContent(state) ? draftRecord(state) : null;
    dispatch({ type: "draftFinished", record });
    if (record) showNotice("Reading", 1400);
  }, [draft, dispatch, showNotice]);

  const handleSurfaceState = useCallback(
    (surface: EntrySurfaceState) => {
      if (surface.editing !== current().surface.editing) showNotice(surface.editing ? "Writing" : "Reading", 1400);
      dispatch({ type: "surface", surface });
    },
    [current, dispatch, showNotice],
  );

  return useMemo(
    () => ({
      newEntry,
      go,
      back,
      openEntry: (meta: EntryMeta, flash?: string) => dispatch({ type: "openEntry", meta, flash }),
      readEntry: (meta: EntryMeta, flash: string) => dispatch({ type: "readEntry", meta, flash }),
      openReplay: (meta: EntryMeta, sentence?: string) => dispatch({ type: "openReplay", meta, sentence }),
      closeReplay,
      finishDraft,
      openSettings: (section?: SettingsSectionId) =>
        dispatch({ type: "openSettings", focus: section ? { section, nonce: Date.now() } : null }),
      handleSurfaceState,
    }),
    [newEntry, go, back, dispatch, closeReplay, finishDraft, handleSurfaceState],
  );
}
