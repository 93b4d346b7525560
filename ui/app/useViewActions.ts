// The root's view operations as the views, the commands and the keys call them: each one event
// of the navigation, but for `go` to Reflect, which the reflection's holder does.
import { useCallback, useMemo } from "react";
import type { SettingsSectionId } from "../commands/commands";
import { draftHasContent, type DraftState } from "../journal/draftState";
import { entryRecordPath } from "../journal/entryFiles";
import { makeEntryMeta, type EntryMeta } from "../journal/journalIndex";
import type { EntrySurfaceState } from "../views/entry/entryTypes";
import type { DraftStore } from "./draft";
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
  showNotice: (text: string, durationMs?: number) => void;
}

// The record a finished draft will have in the index, for the Entry view to open at once.
function draftRecord(state: DraftState): EntryMeta {
  const record = makeEntryMeta(state.draft, entryRecordPath(state.filename));
  return { ...record, hasPhotos: state.draft.photos.length > 0 || state.pendingPhotos.length > 0 };
}

export function useViewActions({ navigation, draft, reflection, showNotice }: ViewActionPorts): ViewActions {
  const { dispatch, current } = navigation;
  const { goToReflect } = reflection;
  const moves = useMemo(() => ({ current, dispatch }), [current, dispatch]);

  const go = useCallback(
    async (next: View) => {
      if (next === "reflection") await goToReflect(moves);
      else dispatch({ type: "go", view: next });
    },
    [goToReflect, moves, dispatch],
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
