// The root's side of the commands: the operations they act through, the snapshot they are tested
// with, and `runCommand`, which the chords and the native menu call with a snapshot built at the
// moment of the press. The palette runs its chosen command through the same runner with the
// snapshot it was drawn with.
import { useCallback, useMemo } from "react";
import { commandRunner, type CommandActions, type CommandContext, type HelpDocId, type RunCommand } from "../commands/commands";
import type { DirHandle } from "../host/storage";
import type { IndexWriter } from "../journal/indexWriter";
import type { EntryMeta } from "../journal/journalIndex";
import type { NotesView } from "../preferences/preferences";
import { commandActions } from "./commandActions";
import { commandContextOf } from "./commandContext";
import type { DraftStore } from "./draft";
import { rebuildIndexWithNotices, sweepInboxWithNotices } from "./journalFlows";
import { useLatest } from "../react/useLatest";
import type { Navigation } from "./useNavigation";
import type { ViewActions } from "./useViewActions";

export interface CommandPorts {
  navigation: Pick<Navigation, "current">;
  view: Pick<ViewActions, "newEntry" | "go" | "back" | "openSettings">;
  draft: Pick<DraftStore, "get">;
  journal: () => { root: DirHandle | null; writer: IndexWriter | null };
  /** What the snapshot reads of the root besides the view and the draft, as of the last render. */
  shown: { index: readonly EntryMeta[]; fabEnabled: boolean; notesView: NotesView };
  openDoc: (doc: HelpDocId) => void;
  checkUpdates: () => void;
  showNotice: (text: string, durationMs?: number) => void;
}

export interface RootCommands {
  actions: CommandActions;
  /** A snapshot of the root's state now. */
  context: () => CommandContext;
  runCommand: RunCommand;
}

export function useRunCommand(ports: CommandPorts): RootCommands {
  const { view, draft, journal, openDoc, checkUpdates, showNotice } = ports;
  const { current: currentNavigation } = ports.navigation;
  const { newEntry, go, back, openSettings } = view;
  const shown = useLatest(ports.shown);
  const context = useCallback(() => {
    const { view: current, surface } = currentNavigation();
    return commandContextOf({ view: current, surface, draftState: draft.get(), ...shown() });
  }, [currentNavigation, draft, shown]);

  const actions = useMemo<CommandActions>(() => {
    const withJournal = (flow: typeof sweepInboxWithNotices) => () => {
      const { root, writer } = journal();
      if (root && writer) void flow(root, writer, showNotice);
    };
    return commandActions({
      newEntry,
      go: (next) => void go(next),
      back,
      openDoc,
      openSettings,
      checkUpdates,
      sweepInbox: withJournal(sweepInboxWithNotices),
      rebuildIndex: withJournal(rebuildIndexWithNotices),
      showNotice,
    });
  }, [newEntry, go, back, openDoc, openSettings, checkUpdates, showNotice, journal]);

  const runCommand = useMemo(() => commandRunner(actions, context), [actions, context]);
  return { actions, context, runCommand };
}
