// The view the root shows in its main area, with what the root gives each one.
import type { EntryMeta } from "../journal/journalIndex";
import type { NotesView } from "../preferences/preferences";
import type { DirHandle } from "../host/storage";
import type { DraftStore } from "./draft";
import { DraftWriteView } from "./DraftWriteView";
import { Entry, Rediscovery, Reflect, Replay, Settings, Timeline } from "./lazyScreens";
import type { NavigationState } from "./navigation";
import type { HeldReflection } from "./useHeldReflection";
import type { ViewActions } from "./useViewActions";

export interface CurrentViewProps {
  navigation: NavigationState;
  actions: ViewActions;
  draft: DraftStore;
  held: HeldReflection | null;
  findEntry: (date: string) => EntryMeta | null;
  notesView: NotesView;
  updateCheckNonce: number;
  onFlashHandled: () => void;
  onFolderPicked: (folder: DirHandle) => Promise<void>;
  onShowDoc: (doc: string) => void;
  showNotice: (text: string, durationMs?: number) => void;
}

export function CurrentView(props: CurrentViewProps): JSX.Element | null {
  const { navigation, actions, held } = props;
  const { view, entryMeta, replayTarget, flashSentence } = navigation;
  if (view === "write") {
    return <DraftWriteView store={props.draft} onDone={actions.finishDraft} showNotice={props.showNotice} />;
  }
  if (view === "timeline") {
    return <Timeline.View onSelectEntry={(meta, flash) => actions.openEntry(meta, flash)} onNewEntry={actions.newEntry} />;
  }
  if (view === "entry" && entryMeta) {
    return (
      <Entry.View
        key={entryMeta.id}
        meta={entryMeta}
        onBack={() => void actions.go(navigation.entryOrigin)}
        onWatchReplay={() => actions.openReplay(entryMeta)}
        flashSentence={flashSentence ?? undefined}
        onFlashHandled={props.onFlashHandled}
        onSurfaceState={actions.handleSurfaceState}
        notesView={props.notesView}
      />
    );
  }
  if (view === "nimbrel") return <Rediscovery.View onSelectEntry={(meta) => actions.openEntry(meta)} />;
  if (view === "replay" && replayTarget) {
    return <Replay.View meta={replayTarget.meta} onBack={actions.closeReplay} targetSentence={replayTarget.sentence} />;
  }
  if (view === "reflection" && held) {
    return (
      <Reflect.View
        reflection={held.reflection}
        skipAnimations={navigation.skipAnimations}
        standoutScript={held.standoutScript}
        highlightedOf={held.highlightedOf}
        notesOf={held.notesOf}
        onToggleHighlight={held.toggleHighlightInEntry}
        onAddNote={held.addNoteInEntry}
        onEditNote={held.editNoteInEntry}
        onReadEntry={actions.readEntry}
        findEntry={props.findEntry}
        onWatchSentence={actions.openReplay}
      />
    );
  }
  if (view === "settings") {
    return (
      <Settings.View
        onFolderPicked={props.onFolderPicked}
        onShowDoc={props.onShowDoc}
        updateCheckNonce={props.updateCheckNonce}
        focus={navigation.settingsFocus}
      />
    );
  }
  return null;
}
