// The view the root shows in its main area, with what the root gives each one.
import { memo, Suspense, useCallback, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { StorageContext, useStorage } from "../context/StorageContext";
import type { EntryMeta } from "../journal/journalIndex";
import type { NotesView } from "../preferences/preferences";
import type { DirHandle } from "../host/storage";
import type { DraftStore } from "./draft";
import { DraftWriteView } from "./DraftWriteView";
import { Entry, Rediscovery, Reflect, Replay, Settings, Timeline } from "./lazyScreens";
import type { NavigationState } from "./navigation";
import type { HeldReflection } from "./useHeldReflection";
import { useTabOrderWithout } from "./tabOrderWithout";
import { useLatest } from "../react/useLatest";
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
        <KeptViewFrame resting={!shown}>
          <KeptTimeline latest={latestActions} resting={!shown} />
        </KeptViewFrame>
      )}
    </>
  );
}

/**
 * Holds a kept view. At rest it is moved out of the window, where the main area clips it, hidden
 * from assistive technology and stepped over by the Tab key. Hiding it with `visibility` (or
 * making it `inert`) had the engine style every one of its thousands of elements again on the way
 * back, since both are inherited; a transform is inherited by nothing.
 */
function KeptViewFrame({ resting, children }: { resting: boolean; children: ReactNode }) {
  const frameRef = useRef<HTMLDivElement>(null);
  useTabOrderWithout(frameRef, resting);
  // The card that was clicked keeps the focus once it is out of sight; the keys are for the view
  // in front now.
  useLayoutEffect(() => {
    const focused = document.activeElement;
    if (resting && focused instanceof HTMLElement && frameRef.current?.contains(focused)) focused.blur();
  }, [resting]);
  return (
    <div ref={frameRef} className={resting ? "app__kept-view app__kept-view--resting" : "app__kept-view"} aria-hidden={resting || undefined}>
      {children}
    </div>
  );
}

// The Timeline renders again only when the index does, and while it rests, not even then: the
// root's actions change with every navigation, and a new callback for the cards would render all
// of them again (and measure every preview) on the way back; an entry edited in front saves into
// the index again and again, and the list behind it takes the latest index once, when it is shown.
const KeptTimeline = memo(function KeptTimeline({ latest, resting }: { latest: () => ViewActions; resting: boolean }) {
  const storage = useStorage();
  const [shownStorage, setShownStorage] = useState(storage);
  if (!resting && shownStorage !== storage) setShownStorage(storage);
  const onSelectEntry = useCallback((meta: EntryMeta, flash?: string) => latest().openEntry(meta, flash), [latest]);
  const onNewEntry = useCallback(() => latest().newEntry(), [latest]);
  // The same element from render to render: the view below renders only for a context it reads.
  const timeline = useMemo(
    () => <Timeline.View onSelectEntry={onSelectEntry} onNewEntry={onNewEntry} />,
    [onSelectEntry, onNewEntry],
  );
  return <StorageContext.Provider value={resting ? shownStorage : storage}>{timeline}</StorageContext.Provider>;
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
