// The view the root shows in its main area, with what the root gives each one.
import { memo, Suspense, useCallback, useState } from "react";
import type { EntryMeta } from "../journal/journalIndex";
import type { NotesView } from "../preferences/preferences";
import type { DirHandle } from "../host/storage";
import type { DraftStore } from "./draft";
import { DraftWriteView } from "./DraftWriteView";
import { Entry, Rediscovery, Reflect, Replay, Settings, Timeline } from "./lazyScreens";
import type { NavigationState } from "./navigation";
import type { HeldReflection } from "./useHeldReflection";
import { useLatest } from "./useLatest";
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

/**
 * Whether the Timeline stays mounted: while it is shown, and while an entry opened from it is, so
 * that the way back shows the list as it was left (every rendered card laid out, at its scroll
 * position) instead of building and laying out thousands of cards again. Only a Timeline that was
 * shown is kept: an entry reached from elsewhere does not build one behind it.
 */
function useKeptTimeline(navigation: NavigationState): boolean {
  const [kept, setKept] = useState(false);
  const { view, entryOrigin } = navigation;
  const keep = view === "timeline" || (kept && view === "entry" && entryOrigin === "timeline");
  // Adjusted while rendering, as state drawn from the previous render is.
  if (keep !== kept) setKept(keep);
  return keep;
}

export function CurrentView(props: CurrentViewProps): JSX.Element | null {
  const { navigation, actions } = props;
  const latestActions = useLatest(actions);
  const keepTimeline = useKeptTimeline(navigation);
  const shown = navigation.view === "timeline";
  // The view in front has a boundary of its own: a module still loading for it leaves the kept
  // Timeline as it stands rather than hiding it (which would lose the list's scroll position).
  return (
    <>
      <Suspense fallback={null}>
        <FrontView {...props} />
      </Suspense>
      {keepTimeline && (
        <div className={shown ? "app__kept-view" : "app__kept-view app__kept-view--resting"} aria-hidden={!shown || undefined}>
          <KeptTimeline latest={latestActions} />
        </div>
      )}
    </>
  );
}

// The Timeline renders again only when the index does: the root's actions change with every
// navigation, and a new callback for the cards would render all of them again (and measure every
// preview) on the way back.
const KeptTimeline = memo(function KeptTimeline({ latest }: { latest: () => ViewActions }) {
  const onSelectEntry = useCallback((meta: EntryMeta, flash?: string) => latest().openEntry(meta, flash), [latest]);
  const onNewEntry = useCallback(() => latest().newEntry(), [latest]);
  return <Timeline.View onSelectEntry={onSelectEntry} onNewEntry={onNewEntry} />;
});

function FrontView(props: CurrentViewProps): JSX.Element | null {
  const { navigation, actions, held } = props;
  const { view, entryMeta, replayTarget, flashSentence } = navigation;
  if (view === "write") {
    return <DraftWriteView store={props.draft} onDone={actions.finishDraft} showNotice={props.showNotice} />;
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
