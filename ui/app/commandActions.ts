// What the commands do, over narrow ports into the root: navigation, the overlays, the notice and
// the open journal. The preference switches are one table of what each stores and says.
import type { AppearanceChoice, CommandActions, HelpDocId, SettingsSectionId, ViewId } from "../commands/commands";
import { signalCommand } from "../host/windowEvents";
import { isReplayRecordingOn, RECORD_REPLAY_KEY } from "../journal/replayRecorder";
import {
  applyAppearance,
  getNotesView,
  isNewEntryButtonEnabled,
  PREFS_CHANGED_EVENT,
  setNewEntryButtonEnabled,
  setNotesView,
  storeAppearance,
  writePreference,
} from "../preferences/preferences";
import { isReflectEngagementOn, REFLECT_ENGAGEMENT_KEY } from "../reflect/engagement";

export interface ActionPorts {
  newEntry: () => void;
  go: (view: ViewId) => void;
  back: () => void;
  openDoc: (doc: HelpDocId) => void;
  openSettings: (section?: SettingsSectionId) => void;
  checkUpdates: () => void;
  sweepInbox: () => void;
  rebuildIndex: () => void;
  showNotice: (text: string, durationMs?: number) => void;
}

const SWITCH_NOTICE_MS = 3500;

interface PreferenceSwitch {
  /** Stores the opposite of the stored value; returns whether the preference is on now. */
  flip: () => boolean;
  on: string;
  off: string;
}

const SWITCHES = {
  toggleFab: {
    flip: () => {
      const on = !isNewEntryButtonEnabled();
      setNewEntryButtonEnabled(on);
      return on;
    },
    on: "The pen is back on every screen",
    off: "The pen is put away — Ctrl+N still works",
  },
  toggleReplayRecording: {
    flip: () => {
      const on = !isReplayRecordingOn();
      writePreference(RECORD_REPLAY_KEY, on ? "on" : "off");
      return on;
    },
    on: "Recording the writing process",
    off: "Not recording the writing process",
  },
  toggleReflectEngagement: {
    flip: () => {
      const on = !isReflectEngagementOn();
      writePreference(REFLECT_ENGAGEMENT_KEY, on ? "on" : "off");
      return on;
    },
    on: "Reflect responds to highlights and notes",
    off: "Reflect just shows — nothing is counted",
  },
  toggleNotesView: {
    flip: () => {
      const traditional = getNotesView() !== "traditional";
      setNotesView(traditional ? "traditional" : "inline");
      return traditional;
    },
    on: "Footnotes read traditionally — numbered, listed at the foot",
    off: "Footnotes read as inline responses",
  },
} as const satisfies Record<string, PreferenceSwitch>;

function appearanceNotice(appearance: AppearanceChoice): string {
  if (appearance === "system") return "Appearance matches the system";
  return appearance === "dark" ? "Dark appearance" : "Light appearance";
}

function announceChange(): void {
  window.dispatchEvent(new Event(PREFS_CHANGED_EVENT));
}

export function commandActions(ports: ActionPorts): CommandActions {
  const { showNotice } = ports;
  const flip = (change: PreferenceSwitch) => () => {
    const on = change.flip();
    announceChange();
    showNotice(on ? change.on : change.off, SWITCH_NOTICE_MS);
  };
  return {
    newEntry: ports.newEntry,
    go: ports.go,
    back: ports.back,
    openDoc: ports.openDoc,
    openSettings: ports.openSettings,
    checkUpdates: ports.checkUpdates,
    setAppearance: (appearance) => {
      applyAppearance(appearance);
      storeAppearance(appearance);
      announceChange();
      showNotice(appearanceNotice(appearance), SWITCH_NOTICE_MS);
    },
    toggleFab: flip(SWITCHES.toggleFab),
    toggleReplayRecording: flip(SWITCHES.toggleReplayRecording),
    toggleReflectEngagement: flip(SWITCHES.toggleReflectEngagement),
    toggleNotesView: flip(SWITCHES.toggleNotesView),
    sweepInbox: ports.sweepInbox,
    rebuildIndex: ports.rebuildIndex,
    signalView: (id) => signalCommand(id),
  };
}
