import type { CommandActions, CommandContext } from "../commands";

/** A command context on the Timeline with every preference at its default, changed by `overrides`. */
export function context(overrides: Partial<CommandContext> = {}): CommandContext {
  return {
    view: "timeline",
    desktopShell: true,
    apple: false,
    appearance: "system",
    fabEnabled: true,
    replayRecording: true,
    reflectEngagement: true,
    hasDayOneEntries: false,
    hasMarkdownEntries: false,
    editing: false,
    entryHasReplays: false,
    entryHasPhotos: false,
    entryHasNotes: false,
    notesView: "inline",
    ...overrides,
  };
}

/** Actions that record each call as [member, ...arguments]. */
export function recordingActions(): CommandActions & { calls: unknown[][] } {
  const calls: unknown[][] = [];
  const record =
    (member: string) =>
    (...args: unknown[]) => {
      calls.push([member, ...args]);
    };
  return {
    calls,
    newEntry: record("newEntry"),
    go: record("go"),
    back: record("back"),
    openDoc: record("openDoc"),
    openSettings: record("openSettings"),
    checkUpdates: record("checkUpdates"),
    setAppearance: record("setAppearance"),
    toggleFab: record("toggleFab"),
    toggleReplayRecording: record("toggleReplayRecording"),
    toggleReflectEngagement: record("toggleReflectEngagement"),
    toggleNotesView: record("toggleNotesView"),
    sweepInbox: record("sweepInbox"),
    rebuildIndex: record("rebuildIndex"),
    signalView: record("signalView"),
  };
}

