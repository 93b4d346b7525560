// Which view the App root shows and what goes with it: the record the Entry view reads, the replay
// being watched, where Back leads, the Settings summons and the Entry view's reported surface. One
// pure step, `navigate`, applies every view change; the slow parts (building a reflection, the
// history) live in `useNavigation` around it.
import type { ViewId } from "../commands/commands";
import type { EntryMeta } from "../journal/journalIndex";
import type { EntrySurfaceState } from "../views/entry/entryTypes";
import type { SettingsFocus } from "../views/settings/SettingsView";

export type View = ViewId;

export interface ReplayTarget {
  meta: EntryMeta;
  sentence?: string;
}

export interface NavigationState {
  view: View;
  entryMeta: EntryMeta | null;
  replayTarget: ReplayTarget | null;
  flashSentence: string | null;
  entryOrigin: View;
  lastMainView: View;
  settingsFocus: SettingsFocus | null;
  surface: EntrySurfaceState;
  /** Once set, Reflect shows its lines without the reveal for the life of the root. */
  skipAnimations: boolean;
  /** Counts every view change: a slow step switches the view only when nothing moved meanwhile. */
  navigations: number;
  /** The view shown when the journal first became ready; typing there starts an entry. */
  firstReadyView: View | null;
  typeToStart: boolean;
}

export type NavigationEvent =
  | { type: "show"; view: View }
  | { type: "go"; view: View }
  | { type: "openEntry"; meta: EntryMeta; flash?: string }
  | { type: "readEntry"; meta: EntryMeta; flash: string }
  | { type: "openReplay"; meta: EntryMeta; sentence?: string }
  | { type: "closeReplay" }
  | { type: "draftFinished"; record: EntryMeta | null }
  | { type: "history"; view: View; reflectionHeld: boolean }
  | { type: "noReflection" }
  | { type: "skipAnimations" }
  | { type: "openSettings"; focus: SettingsFocus | null }
  | { type: "surface"; surface: EntrySurfaceState }
  | { type: "flashHandled" }
  | { type: "ready" }
  | { type: "journalChanged" };

export const NO_SURFACE: EntrySurfaceState = { editing: false, hasReplays: false, hasPhotos: false, hasNotes: false };

export const initialNavigation: NavigationState = {
  view: "write",
  entryMeta: null,
  replayTarget: null,
  flashSentence: null,
  entryOrigin: "timeline",
  lastMainView: "write",
  settingsFocus: null,
  surface: NO_SURFACE,
  skipAnimations: false,
  navigations: 0,
  firstReadyView: null,
  typeToStart: true,
};

// Every view change, with what follows from it.
function show(state: NavigationState, view: View): NavigationState {
  const leftFirstView = state.firstReadyView !== null && view !== state.firstReadyView;
  return {
    ...state,
    view,
    navigations: state.navigations + 1,
    lastMainView: view !== "settings" && view !== "replay" ? view : state.lastMainView,
    settingsFocus: view === "settings" ? state.settingsFocus : null,
    surface: view === "entry" ? state.surface : NO_SURFACE,
    typeToStart: state.typeToStart && !leftFirstView,
  };
}

function go(state: NavigationState, view: View): NavigationState {
  const shown = show(view === "reflection" ? { ...state, skipAnimations: true } : state, view);
  return view === "entry" || view === "settings" ? shown : { ...shown, entryMeta: null };
}

/** Where Back leads from the view shown, or null where it leads nowhere. */
export function backTarget(state: NavigationState): View | null {
  if (state.view === "replay") return "entry";
  if (state.view === "entry") return state.entryOrigin;
  if (state.view === "settings") {
    return state.lastMainView === "entry" && !state.entryMeta ? state.entryOrigin : state.lastMainView;
  }
  return null;
}

/** A step in history lands on a view that can be drawn: the record it needs may be gone. */
export function historyTarget(state: NavigationState, wanted: View): View {
  if (wanted === "entry" && !state.entryMeta) return "timeline";
  if (wanted === "replay" && !state.replayTarget) return state.entryMeta ? "entry" : "timeline";
  return wanted;
}

export function navigate(state: NavigationState, event: NavigationEvent): NavigationState {
  switch (event.type) {
    case "show":
      return show(state, event.view);
    case "go":
      return go(state, event.view);
    case "openEntry":
      return show(
        {
          ...state,
          flashSentence: event.flash ?? null,
          entryMeta: event.meta,
          entryOrigin: state.view === "entry" ? state.entryOrigin : state.view,
        },
        "entry",
      );
    case "readEntry":
      return show({ ...state, flashSentence: event.flash, entryMeta: event.meta, entryOrigin: "reflection" }, "entry");
    case "openReplay":
      return show({ ...state, replayTarget: { meta: event.meta, sentence: event.sentence }, entryMeta: event.meta }, "replay");
    case "closeReplay":
      return show({ ...state, replayTarget: null }, "entry");
    case "draftFinished":
      return event.record
        ? show({ ...state, entryMeta: event.record, entryOrigin: "timeline" }, "entry")
        : show(state, "timeline");
    case "history": {
      const target = historyTarget(state, event.view);
      const skipAnimations = state.skipAnimations || (target === "reflection" && event.reflectionHeld);
      const kept = target === "entry" || target === "replay" ? state.entryMeta : null;
      return show({ ...state, skipAnimations, entryMeta: kept }, target);
    }
    case "noReflection":
      return { ...show(state, "write"), entryMeta: null };
    case "skipAnimations":
      return state.skipAnimations ? state : { ...state, skipAnimations: true };
    case "openSettings":
      return go({ ...state, settingsFocus: event.focus }, "settings");
    case "surface":
      return { ...state, surface: event.surface };
    case "flashHandled":
      return state.flashSentence === null ? state : { ...state, flashSentence: null };
    case "ready":
      return state.firstReadyView === null ? { ...state, firstReadyView: state.view } : state;
    case "journalChanged":
      // What was open belongs to the journal left behind.
      return { ...state, entryMeta: null, replayTarget: null, entryOrigin: "timeline" };
  }
}
