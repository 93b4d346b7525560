// What the commands do, over narrow ports into the root: navigation, the overlays, the notice and
// the open journal. The preference commands change the one preference table, which says what each
// stores and what the notice then reads.
import type { CommandActions, HelpDocId, SettingsSectionId, ViewId } from "../commands/commands";
import { signalCommand } from "../host/windowEvents";
import { changeFromPalette, flipFromPalette } from "../preferences/registry";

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

export function commandActions(ports: ActionPorts): CommandActions {
  const say = (notice: string) => ports.showNotice(notice, SWITCH_NOTICE_MS);
  return {
    newEntry: ports.newEntry,
    go: ports.go,
    back: ports.back,
    openDoc: ports.openDoc,
    openSettings: ports.openSettings,
    checkUpdates: ports.checkUpdates,
    setAppearance: (appearance) => say(changeFromPalette("appearance", appearance)),
    toggleFab: () => say(flipFromPalette("pen")),
    toggleReplayRecording: () => say(flipFromPalette("recordReplay")),
    toggleReflectEngagement: () => say(flipFromPalette("reflectEngagement")),
    toggleNotesView: () => say(flipFromPalette("traditionalNotes")),
    sweepInbox: ports.sweepInbox,
    rebuildIndex: ports.rebuildIndex,
    signalView: (id) => signalCommand(id),
  };
}
