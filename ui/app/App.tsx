// The root of the interface and the one owner of its state: the phase and the open journal
// (`useJournal`), the view and what goes with it (`useNavigation`), the draft of a new entry, the
// reflection, the overlays and the notice. Views get what they need as properties or through the
// storage context, and talk back through callbacks; commands from the palette, the chords and
// the native menu all run through one runner (`useRunCommand`).
import { PenLine } from "lucide-react";
import { Suspense, useCallback, useEffect, useState } from "react";
// The catalogue straight from its module: the palette and the document overlay beside it in the
// command layer are fetched only when first opened (./lazyScreens).
import type { HelpDocId } from "../commands/commands";
import { StorageContext } from "../context/StorageContext";
import { CaretDebugOverlay } from "../editor/CaretDebugOverlay";
import { broadcastPaletteOpen } from "../host/windowEvents";
import { draftHasContent } from "../journal/draftState";
import { FolderSetup } from "../views/setup/FolderSetup";
import { CurrentView } from "./CurrentView";
import { useDraftStore } from "./draft";
import { Documents, Onboarding, Palette, preloadScreens } from "./lazyScreens";
import type { View } from "./navigation";
import { IndexErrorScreen, LoadingScreen } from "./phaseScreens";
import { useHeldReflection } from "./useHeldReflection";
import { adoptionText, useAdoption } from "./useAdoption";
import { useHighlightFill } from "./useHighlightFill";
import { useJournal } from "./useJournal";
import { useLatest } from "../react/useLatest";
import { useNavigation } from "./useNavigation";
import { useNotice } from "./useNotice";
import { useRootKeys } from "./useRootKeys";
import { useRunCommand } from "./useRunCommand";
import { useShownPreferences } from "./useShownPreferences";
import { useViewActions } from "./useViewActions";

export type { AppPhase } from "./phase";
export type { View } from "./navigation";
export type { HistoryState } from "./useNavigation";
export { HIGHLIGHT_FILL_DELAY_MS } from "./useHighlightFill";

// The help documents' ids, checked here without their texts, which come with the overlay.
const HELP_DOC_IDS = {
  manual: true,
  capture: true,
  eula: true,
  privacy: true,
  notices: true,
} as const satisfies Record<HelpDocId, true>;

// A sweep's message asks the user to do something, so it stays longer than a confirmation.
const SWEEP_NOTICE_MS = 8000;

function isHelpDocId(value: string): value is HelpDocId {
  return Object.prototype.hasOwnProperty.call(HELP_DOC_IDS, value);
}

export function App() {
  const [onboardingShown, setOnboardingShown] = useState(false);
  const [openDocId, setOpenDocId] = useState<HelpDocId | null>(null);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const { fabEnabled, notesView } = useShownPreferences();
  const [updateCheckNonce, setUpdateCheckNonce] = useState(0);
  const { notice, showNotice } = useNotice();
  const draft = useDraftStore();

  // The journal's events come once this render is done, by which time everything below is set.
  const journal = useJournal({
    onSwitched: () => {
      draft.begin();
      navigation.dispatch({ type: "journalChanged" });
      reflection.clear();
    },
    onOpening: () => reflection.buildOnOpening(navigation),
    onFirstConnection: () => setOnboardingShown(true),
    onSweepMessage: (text) => showNotice(text, SWEEP_NOTICE_MS),
  });
  const { phase, root, index, storage, current: openJournal } = journal;
  const reflection = useHeldReflection(openJournal);
  const heldRef = useLatest(reflection.held);
  const navigation = useNavigation(
    phase,
    useCallback(() => heldRef() !== null, [heldRef]),
  );
  const { dispatch, current: currentNavigation } = navigation;
  useHighlightFill(phase, root, index, journal.writer);
  const adopting = useAdoption(phase, journal.adoption, journal.writer);

  const view = useViewActions({ navigation, draft, reflection, showNotice });
  const { back, newEntry, openSettings } = view;

  // Once a journal is open and its first view painted, the other views come in the background.
  useEffect(() => {
    if (phase !== "ready") return undefined;
    let timer = 0;
    const frame = window.requestAnimationFrame(() => {
      timer = window.setTimeout(() => void preloadScreens(), 0);
    });
    return () => {
      window.cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, [phase]);

  const checkUpdates = useCallback(() => {
    openSettings("about");
    setUpdateCheckNonce((n) => n + 1);
  }, [openSettings]);
  const commands = useRunCommand({
    navigation,
    view,
    draft,
    journal: openJournal,
    shown: { index, fabEnabled, notesView },
    openDoc: setOpenDocId,
    checkUpdates,
    showNotice,
  });

  useEffect(() => {
    broadcastPaletteOpen(paletteOpen);
  }, [paletteOpen]);

  const overlays = useLatest({ paletteOpen, openDocId, onboardingShown });
  useRootKeys(
    phase,
    () => {
      const state = currentNavigation();
      const shownOverlays = overlays();
      return {
        view: state.view,
        paletteOpen: shownOverlays.paletteOpen,
        docOpen: shownOverlays.openDocId !== null,
        onboardingShown: shownOverlays.onboardingShown,
        draftHasContent: draftHasContent(draft.get()),
        typeToStart: state.typeToStart,
      };
    },
    {
      runCommand: commands.runCommand,
      togglePalette: () => setPaletteOpen((open) => !open),
      back,
      returnToDraft: () => dispatch({ type: "show", view: "write" }),
      startDraft: (text) => {
        draft.begin(text);
        dispatch({ type: "show", view: "write" });
      },
    },
  );

  const onFlashHandled = useCallback(() => dispatch({ type: "flashHandled" }), [dispatch]);
  const findEntry = useCallback((date: string) => index.find((meta) => meta.created === date) ?? null, [index]);

  const docOverlay = openDocId !== null && (
    <Suspense fallback={null}>
      <Documents.View doc={openDocId} onClose={() => setOpenDocId(null)} />
    </Suspense>
  );

  if (phase === "loading") return <LoadingScreen />;
  if (phase === "setup" || phase === "index-error") {
    return (
      <>
        {phase === "setup" ? <FolderSetup onSelect={journal.connectFolder} /> : <IndexErrorScreen onRetry={journal.retry} />}
        {docOverlay}
      </>
    );
  }
  if (!storage) return null;

  const shown: View = navigation.state.view;
  const penShown = fabEnabled && (shown === "timeline" || shown === "reflection" || shown === "nimbrel" || shown === "settings");

  return (
    <StorageContext.Provider value={storage}>
      <div className="app">
        <main className="app__main">
          <Suspense fallback={null}>
            <CurrentView
              navigation={navigation.state}
              actions={view}
              draft={draft}
              held={reflection.held}
              findEntry={findEntry}
              notesView={notesView}
              updateCheckNonce={updateCheckNonce}
              onFlashHandled={onFlashHandled}
              onFolderPicked={journal.connectFolder}
              onShowDoc={(doc) => isHelpDocId(doc) && setOpenDocId(doc)}
              showNotice={showNotice}
            />
          </Suspense>
        </main>
        {penShown && (
          <button type="button" className="app__fab" aria-label="New entry" title="New entry" onClick={newEntry}>
            <PenLine size={22} strokeWidth={1.75} />
          </button>
        )}
        {onboardingShown && (
          <Suspense fallback={null}>
            <Onboarding.View onDone={() => setOnboardingShown(false)} />
          </Suspense>
        )}
        {paletteOpen && (
          <Suspense fallback={null}>
            <Palette.View ctx={commands.context()} actions={commands.actions} onClose={() => setPaletteOpen(false)} />
          </Suspense>
        )}
        {adopting && (
          <div className="app__indexing" role="status">
            {adoptionText(adopting)}
          </div>
        )}
        {notice && (
          <div key={notice.nonce} className={`app__notice${notice.leaving ? " app__notice--leaving" : ""}`} role="status">
            {notice.text}
          </div>
        )}
        {docOverlay}
        <CaretDebugOverlay />
      </div>
    </StorageContext.Provider>
  );
}
