// The snapshot that commands test and run with, built at the moment of use from what the root
// holds then.
import type { CommandContext } from "../commands/commands";
import type { DraftState } from "../journal/draftState";
import type { EntryMeta } from "../journal/journalIndex";
import { noteReferences } from "../journal/notes";
import { isReplayRecordingOn } from "../journal/replayRecorder";
import { getAppearance, type NotesView } from "../preferences/preferences";
import { isReflectEngagementOn } from "../reflect/engagement";
import type { EntrySurfaceState } from "../views/entry/entryTypes";
import type { View } from "./navigation";

export interface CommandSources {
  view: View;
  surface: EntrySurfaceState;
  draftState: DraftState;
  index: readonly EntryMeta[];
  fabEnabled: boolean;
  notesView: NotesView;
}

export function commandContextOf(state: CommandSources): CommandContext {
  const { draft, pendingPhotos } = state.draftState;
  const onEntry = state.view === "entry";
  const onWrite = state.view === "write";
  return {
    view: state.view,
    desktopShell: true,
    apple: false,
    appearance: getAppearance(),
    fabEnabled: state.fabEnabled,
    replayRecording: isReplayRecordingOn(),
    reflectEngagement: isReflectEngagementOn(),
    hasDayOneEntries: state.index.some((meta) => meta.source === "dayone-import" || !String(meta.id).includes("-")),
    hasMarkdownEntries: state.index.some((meta) => meta.source === "markdown-import"),
    editing: onWrite || (onEntry && state.surface.editing),
    entryHasReplays: onEntry && state.surface.hasReplays,
    entryHasPhotos: onEntry
      ? state.surface.hasPhotos
      : onWrite && (draft.photos.length > 0 || pendingPhotos.length > 0),
    entryHasNotes: onEntry ? state.surface.hasNotes : onWrite && noteReferences(draft.body).length > 0,
    notesView: state.notesView,
  };
}
