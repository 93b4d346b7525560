// The root of the interface and the one owner of its state: the phase, the open journal with its
// one ordered index writer, the view, the draft of a new entry, the reflection, the overlays and
// the notice. Views get what they need as properties or through the storage context, and talk
// back through callbacks; commands from the palette, the chords and the native menu all end in
// `runCommand`.
import { PenLine } from "lucide-react";
import { Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
// The catalogue and its dispatch straight from their module: the palette and the document overlay
// beside them in the command layer are fetched only when first opened (./lazyScreens).
import {
  commandForMenu,
  dispatchCommand,
  handleChordKeydown,
  type AppearanceChoice,
  type CommandActions,
  type CommandContext,
  type HelpDocId,
  type SettingsSectionId,
  type ViewId,
} from "../commands/commands";
import { StorageContext, type StorageContextValue } from "../context/StorageContext";
import { CaretDebugOverlay } from "../editor/CaretDebugOverlay";
import { listen } from "../host/bridge";
import { loadRootFolder, rootFolderAtStart, saveRootFolder } from "../host/folders";
import { checkFolderPath, type DirHandle } from "../host/storage";
import { broadcastPaletteOpen, MENU_EVENT, signalCommand } from "../host/windowEvents";
import { withRecords } from "../imports/flowContext";
import { sweepAndIndex, sweepIndexChange, sweepPhoneInbox } from "../imports/inbox";
import { tidyInterruptedWork } from "../imports/interruptedWork";
import { isSentenceHighlighted, toggleSentenceHighlight } from "../journal/foldMap";
import { createIndexWriter, type IndexChange, type IndexWriter } from "../journal/indexWriter";
import {
  backfillHighlights,
  IndexReadError,
  makeEntryMeta,
  readIndex,
  rebuildIndexFromFiles,
  type EntryMeta,
} from "../journal/journalIndex";
import { addNote, editNote, noteReferences, notesOfSentence, type Note } from "../journal/notes";
import { patchEntryInIndex } from "../journal/patchEntry";
import { isReplayRecordingOn, RECORD_REPLAY_KEY } from "../journal/replayRecorder";
import {
  applyAppearance,
  getAppearance,
  getNotesView,
  isNewEntryButtonEnabled,
  NEW_ENTRY_BUTTON_EVENT,
  NOTES_VIEW_EVENT,
  PREFS_CHANGED_EVENT,
  setNewEntryButtonEnabled,
  setNotesView,
  storeAppearance,
  writePreference,
  type NotesView,
} from "../preferences/preferences";
import { isReflectEngagementOn, REFLECT_ENGAGEMENT_KEY } from "../reflect/engagement";
import type { Reflection, ReflectionBundle } from "../reflect/reflection";
import type { TypingScript } from "../replay/typingScript";
import type { EntrySurfaceState } from "../views/entry/entryTypes";
import type { LineNotesAnswer } from "../views/reflect/ReflectView";
import type { SettingsFocus } from "../views/settings/SettingsView";
import { FolderSetup } from "../views/setup/FolderSetup";
import { draftHasContent, freshDraftState, withPhotosSaved, type DraftState } from "../views/write/draftState";
import { unlistedEntryRecords } from "./adoptUnlistedEntries";
import {
  Documents,
  Entry,
  loadReflection,
  Onboarding,
  onboardedReplayKey,
  Palette,
  preloadScreens,
  Rediscovery,
  Reflect,
  Replay,
  Settings,
  Timeline,
  Write,
} from "./lazyScreens";
import { useNotice } from "./useNotice";

export type AppPhase = "loading" | "setup" | "index-error" | "ready";
export type View = ViewId;

export interface HistoryState {
  view: View;
}

export const HIGHLIGHT_FILL_DELAY_MS = 1500;
const SAVE_FAILED_NOTICE_MS = 6000;
const NO_SURFACE: EntrySurfaceState = { editing: false, hasReplays: false, hasPhotos: false, hasNotes: false };

interface ReplayTarget {
  meta: EntryMeta;
  sentence?: string;
}

interface HeldReflection {
  reflection: Reflection;
  isHighlighted: (sentence: string) => boolean;
  notesOf: (sentence: string) => Note[];
}

// The help documents' ids, checked here without their texts, which come with the overlay.
const HELP_DOC_IDS = {
  manual: true,
  capture: true,
  eula: true,
  privacy: true,
  notices: true,
} as const satisfies Record<HelpDocId, true>;

function isHelpDocId(value: string): value is HelpDocId {
  return Object.prototype.hasOwnProperty.call(HELP_DOC_IDS, value);
}

// Refreshes the list from the index file when it can.
async function reloadQuietly(writer: IndexWriter | null): Promise<void> {
  try {
    await writer?.reload();
  } catch {
    // The list stays as it was.
  }
}

function failureText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error !== "") return error;
  return "unknown error";
}

function isTextTarget(target: EventTarget | null, editableToo: boolean): boolean {
  if (!(target instanceof Element)) return false;
  const tag = target.tagName;
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return true;
  return editableToo && target instanceof HTMLElement && target.isContentEditable;
}

function withStop(text: string): string {
  return /[.?!…]$/.test(text) ? text : `${text}.`;
}

function appearanceNotice(appearance: AppearanceChoice): string {
  if (appearance === "system") return "Appearance matches the system";
  return appearance === "dark" ? "Dark appearance" : "Light appearance";
}

// The record a finished draft will have in the index, for the Entry view to open at once.
function draftRecord(state: DraftState): EntryMeta {
  const record = makeEntryMeta(state.draft, `${state.filename.slice(0, 4)}/${state.filename}`);
  return { ...record, hasPhotos: state.draft.photos.length > 0 || state.pendingPhotos.length > 0 };
}

interface LiveState {
  phase: AppPhase;
  root: DirHandle | null;
  view: View;
  entryMeta: EntryMeta | null;
  replayTarget: ReplayTarget | null;
  held: HeldReflection | null;
  draftState: DraftState;
  surface: EntrySurfaceState;
  entryOrigin: View;
  lastMainView: View;
  fabEnabled: boolean;
  notesView: NotesView;
  paletteOpen: boolean;
  openDocId: HelpDocId | null;
  onboardingShown: boolean;
  index: EntryMeta[];
}

// The snapshot that commands test and run with, built at the moment of use.
function commandContextOf(state: LiveState): CommandContext {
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

export function App() {
  // What the host wrote into the page: with no folder stored, the setup screen is the first one
  // drawn, with no loading screen and no wait on the store before it.
  const [folderAtStart] = useState(rootFolderAtStart);
  const [phase, setPhase] = useState<AppPhase>(() => (folderAtStart === null ? "setup" : "loading"));
  const [retry, setRetry] = useState(0);
  const [root, setRoot] = useState<DirHandle | null>(null);
  const [index, setIndex] = useState<EntryMeta[]>([]);
  const writerRef = useRef<IndexWriter | null>(null);
  // The open journal's writer as state too, so the storage context changes with it.
  const [writer, setWriter] = useState<IndexWriter | null>(null);
  const [view, setView] = useState<View>("write");
  const [entryMeta, setEntryMeta] = useState<EntryMeta | null>(null);
  const [replayTarget, setReplayTarget] = useState<ReplayTarget | null>(null);
  const [flashSentence, setFlashSentence] = useState<string | null>(null);
  const [held, setHeld] = useState<HeldReflection | null>(null);
  const [highlightOverrides, setHighlightOverrides] = useState<ReadonlyMap<string, boolean>>(new Map());
  const [noteOverrides, setNoteOverrides] = useState<ReadonlyMap<string, Note[]>>(new Map());
  const [standoutScript, setStandoutScript] = useState<TypingScript | null>(null);
  const [skipAnimations, setSkipAnimations] = useState(false);
  const [onboardingShown, setOnboardingShown] = useState(false);
  const [openDocId, setOpenDocId] = useState<HelpDocId | null>(null);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [fabEnabled, setFabEnabled] = useState(isNewEntryButtonEnabled);
  const [notesView, setNotesViewState] = useState<NotesView>(getNotesView);
  const [updateCheckNonce, setUpdateCheckNonce] = useState(0);
  const [settingsFocus, setSettingsFocus] = useState<SettingsFocus | null>(null);
  const { notice, showNotice } = useNotice();
  const [draftState, setDraftState] = useState<DraftState>(() => freshDraftState());
  const [surface, setSurface] = useState<EntrySurfaceState>(NO_SURFACE);
  const [entryOrigin, setEntryOrigin] = useState<View>("timeline");
  const [lastMainView, setLastMainView] = useState<View>("write");

  const lastEditing = useRef(false);
  const firstReadyView = useRef<View | null>(null);
  const stillFirstView = useRef(true);
  const fromHistory = useRef(false);
  // Counts every view change; a slow step (a Reflect build) switches the view only when nothing
  // moved while it ran.
  const navigations = useRef(0);

  // Every view change goes through here, with what follows from it.
  const show = useCallback((next: View) => {
    navigations.current += 1;
    setView(next);
    if (next !== "settings" && next !== "replay") setLastMainView(next);
    if (next !== "settings") setSettingsFocus(null);
    if (next !== "entry") {
      setSurface(NO_SURFACE);
      lastEditing.current = false;
    }
    if (firstReadyView.current !== null && next !== firstReadyView.current) stillFirstView.current = false;
  }, []);

  // ---- Opening a journal -------------------------------------------------------------------

  const adoptReflection = useCallback((bundle: ReflectionBundle, script: TypingScript | null) => {
    setHeld({ reflection: bundle.reflection, isHighlighted: bundle.isHighlighted, notesOf: bundle.notesOf });
    setHighlightOverrides(new Map());
    setNoteOverrides(new Map());
    setStandoutScript(script);
  }, []);

  /**
   * Reads the folder's index (an `IndexReadError` passes through, before anything is written),
   * lists entry files no record names, sweeps the inbox, installs the journal with its own index
   * writer and builds a reflection.
   */
  const openJournal = useCallback(
    async (folder: DirHandle, isCancelled: () => boolean): Promise<void> => {
      const navigationsAtStart = navigations.current;
      await checkFolderPath(folder);
      const read = await readIndex(folder);
      // A start-up that was called off (the development remount) must write nothing.
      if (isCancelled()) return;
      await tidyInterruptedWork(folder);
      let installed = false;
      const writer = createIndexWriter(folder, read, (list) => {
        if (installed && writerRef.current === writer) setIndex(list);
      });
      const unlisted = await unlistedEntryRecords(folder, read);
      if (unlisted.length > 0) {
        await writer.update(withRecords(unlisted)).catch((error: unknown) => {
          console.error("[index] could not write the adopted entries", error);
        });
      }
      await sweepAndIndex(folder, writer.current(), writer.update);
      if (isCancelled()) return;

      installed = true;
      writerRef.current = writer;
      setWriter(writer);
      setRoot((current) => {
        // The draft belongs to the journal it was begun in: its photos exist only there.
        if (current && current.dir.path !== folder.dir.path) {
          setDraftState(freshDraftState());
          setEntryMeta(null);
          setReplayTarget(null);
          setEntryOrigin("timeline");
          setHeld(null);
          setStandoutScript(null);
        }
        return folder;
      });
      setIndex(writer.current());

      // Reflect is shown as soon as its reflection is built: its view comes meanwhile.
      void Reflect.preload();
      let reflect: Awaited<ReturnType<typeof loadReflection>> | null = null;
      let bundle: ReflectionBundle | null = null;
      try {
        reflect = await loadReflection();
        bundle = await reflect.buildReflection(folder, writer.current());
      } catch (error) {
        console.error("[reflect] could not build a reflection", error);
      }
      if (isCancelled()) return;
      if (reflect && bundle) {
        const script = await reflect.loadStandoutScript(folder, writer.current(), bundle.reflection);
        if (isCancelled()) return;
        adoptReflection(bundle, script);
        if (navigations.current === navigationsAtStart) show("reflection");
      }
    },
    [adoptReflection, show],
  );

  useEffect(() => {
    let cancelled = false;
    const isCancelled = () => cancelled;
    (async () => {
      try {
        // "Try again" asks the store afresh; the first opening takes what the page was served with.
        const stored = retry === 0 && folderAtStart !== undefined ? folderAtStart : await loadRootFolder();
        if (cancelled) return;
        if (!stored) {
          setPhase("setup");
          return;
        }
        const writeView = Write.preload();
        await openJournal(stored, isCancelled);
        await writeView;
        if (!cancelled) setPhase("ready");
      } catch (error) {
        if (cancelled) return;
        if (error instanceof IndexReadError) setPhase("index-error");
        else {
          console.error("[start] could not open the journal", error);
          setPhase("setup");
        }
      }
    })();
    return () => {
      cancelled = true;
    };
  }, [retry, openJournal, folderAtStart]);

  const connectFolder = useCallback(
    async (folder: DirHandle): Promise<void> => {
      // The replay onboarding follows a first connection: it comes while the journal opens.
      void Onboarding.preload();
      const writeView = Write.preload();
      await saveRootFolder(folder);
      try {
        await openJournal(folder, () => false);
      } catch (error) {
        if (error instanceof IndexReadError) {
          setPhase("index-error");
          return;
        }
        throw error;
      }
      const onboardedKey = await onboardedReplayKey();
      let onboarded: string | null = null;
      try {
        onboarded = window.localStorage.getItem(onboardedKey);
      } catch {
        onboarded = null;
      }
      if (!onboarded) setOnboardingShown(true);
      await writeView;
      setPhase("ready");
    },
    [openJournal],
  );

  // Stable for as long as one journal is open, so views may depend on them in their effects.
  const indexOperations = useMemo(
    () =>
      writer && {
        reloadIndex: () => reloadQuietly(writer),
        updateIndex: (change: IndexChange) => writer.update(change),
      },
    [writer],
  );

  const storage = useMemo<StorageContextValue | null>(
    () => (root && indexOperations ? { root, index, ...indexOperations } : null),
    [root, index, indexOperations],
  );

  const reloadIndex = useCallback(() => reloadQuietly(writerRef.current), []);

  // The highlight fill: records written before the index kept highlights get them, from their
  // files, a moment after the journal opens. The list can change meanwhile, so the result is
  // merged into the latest list rather than written as it was computed.
  useEffect(() => {
    if (phase !== "ready" || !root || !index.some((meta) => !("highlights" in meta))) return undefined;
    let superseded = false;
    const timer = window.setTimeout(() => {
      backfillHighlights(root, index)
        .then(async (filled) => {
          const writer = writerRef.current;
          if (!filled || superseded || !writer) return;
          const byId = new Map(filled.map((meta) => [meta.id, meta.highlights]));
          await writer.update((latest) =>
            latest.map((meta) => {
              if ("highlights" in meta) return meta;
              const highlights = byId.get(meta.id);
              return highlights ? { ...meta, highlights } : meta;
            }),
          );
        })
        .catch((error: unknown) => console.error("Highlights backfill failed:", error));
    }, HIGHLIGHT_FILL_DELAY_MS);
    return () => {
      superseded = true;
      window.clearTimeout(timer);
    };
  }, [phase, root, index]);

  // ---- View bookkeeping and history ----------------------------------------------------------

  const lastPushed = useRef<View | null>(null);
  useEffect(() => {
    if (phase !== "ready") {
      lastPushed.current = null;
      return;
    }
    if (firstReadyView.current === null) firstReadyView.current = view;
    if (fromHistory.current) {
      fromHistory.current = false;
      lastPushed.current = view;
      return;
    }
    if (lastPushed.current === view) return;
    lastPushed.current = view;
    window.history.pushState({ view } satisfies HistoryState, "");
  }, [phase, view]);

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

  // ---- Draft and navigation -----------------------------------------------------------------

  const installDraft = useCallback((body = "") => setDraftState(freshDraftState(body)), []);

  // Every operation below reads the state of the latest render through this reference, so the
  // listeners and the one actions object installed once always act on the current state.
  const snapshot: LiveState = {
    phase,
    root,
    view,
    entryMeta,
    replayTarget,
    held,
    draftState,
    surface,
    entryOrigin,
    lastMainView,
    fabEnabled,
    notesView,
    paletteOpen,
    openDocId,
    onboardingShown,
    index,
  };
  const live = useRef(snapshot);
  useLayoutEffect(() => {
    live.current = snapshot;
  });

  const newEntry = useCallback(() => {
    installDraft();
    show("write");
  }, [installDraft, show]);

  const go = useCallback(
    async (next: View) => {
      if (next === "reflection") {
        setSkipAnimations(true);
        const state = live.current;
        if (!state.held) {
          const navigationsAtStart = navigations.current;
          void Reflect.preload();
          let bundle: ReflectionBundle | null = null;
          if (state.root && writerRef.current) {
            try {
              const { buildReflection } = await loadReflection();
              bundle = await buildReflection(state.root, writerRef.current.current());
            } catch (error) {
              console.error("[reflect] could not build a reflection", error);
            }
          }
          if (bundle) adoptReflection(bundle, null);
          // The user moved on while the reflection was built: it waits for their next visit.
          if (navigations.current !== navigationsAtStart) return;
          if (!bundle) {
            show("write");
            setEntryMeta(null);
            return;
          }
        }
      }
      show(next);
      if (next !== "entry" && next !== "settings") setEntryMeta(null);
    },
    [adoptReflection, show],
  );

  const back = useCallback(() => {
    const state = live.current;
    if (state.view === "replay") {
      setReplayTarget(null);
      show("entry");
    } else if (state.view === "entry") {
      void go(state.entryOrigin);
    } else if (state.view === "settings") {
      if (state.lastMainView === "entry" && !state.entryMeta) void go(state.entryOrigin);
      else void go(state.lastMainView);
    }
  }, [go, show]);

  const openEntry = useCallback(
    (meta: EntryMeta, flash?: string) => {
      setFlashSentence(flash ?? null);
      setEntryMeta(meta);
      if (live.current.view !== "entry") setEntryOrigin(live.current.view);
      show("entry");
    },
    [show],
  );

  const openReplay = useCallback(
    (meta: EntryMeta, sentence?: string) => {
      setReplayTarget({ meta, sentence });
      setEntryMeta(meta);
      show("replay");
    },
    [show],
  );

  const closeReplay = useCallback(() => {
    setReplayTarget(null);
    show("entry");
  }, [show]);

  const finishDraft = useCallback(() => {
    const state = live.current.draftState;
    installDraft();
    if (draftHasContent(state)) {
      setEntryMeta(draftRecord(state));
      setEntryOrigin("timeline");
      show("entry");
      showNotice("Reading", 1400);
    } else {
      show("timeline");
    }
  }, [installDraft, show, showNotice]);

  const handleSurfaceState = useCallback(
    (next: EntrySurfaceState) => {
      if (next.editing !== lastEditing.current) {
        lastEditing.current = next.editing;
        showNotice(next.editing ? "Writing" : "Reading", 1400);
      }
      setSurface(next);
    },
    [showNotice],
  );

  // ---- Commands ------------------------------------------------------------------------------

  const buildCommandContext = useCallback((): CommandContext => commandContextOf(live.current), []);

  const sweepInbox = useCallback(() => {
    const folder = live.current.root;
    const writer = writerRef.current;
    if (!folder || !writer) return;
    void (async () => {
      showNotice("Checking the phone inbox…", 10_000);
      try {
        // Read afresh, in turn with the writes, so what someone else added to the file is seen.
        const result = await sweepPhoneInbox(folder, await writer.reload());
        if (result.added.length > 0) await writer.update(sweepIndexChange(result));
        await reloadIndex();
        const suffix = result.captureUnavailable ? " The capture folder couldn’t be read — is it still syncing?" : "";
        if (result.imported === 0 && result.skipped === 0 && result.deferred === 0) {
          showNotice(`The inbox is empty.${suffix}`, suffix ? 4000 : 2200);
          return;
        }
        const parts = [`${result.imported} imported`];
        if (result.skipped > 0) parts.push(`${result.skipped} already in the journal`);
        if (result.deferred > 0) parts.push(`${result.deferred} left for next time`);
        showNotice(`Inbox — ${parts.join(", ")}.${suffix}`, suffix ? 4200 : 3200);
      } catch (error) {
        showNotice(`Sweep failed: ${failureText(error)}`, 4000);
      }
    })();
  }, [reloadIndex, showNotice]);

  const rebuildIndex = useCallback(() => {
    const folder = live.current.root;
    const writer = writerRef.current;
    if (!folder || !writer) return;
    void (async () => {
      showNotice("Rebuilding the index from the entry files…", 15_000);
      try {
        const result = await rebuildIndexFromFiles(folder);
        if (result.metas.length === 0 && writer.current().length > 0) {
          showNotice("No entry files found — index left untouched.", 4000);
          return;
        }
        await writer.update(() => result.metas);
        await reloadIndex();
        const parts = [`${result.metas.length} entries indexed`];
        if (result.adopted > 0) parts.push(`${result.adopted} outside files adopted`);
        if (result.duplicates > 0) parts.push(`${result.duplicates} duplicate copies set aside`);
        showNotice(`Done — ${parts.join(", ")}.`, 3200);
      } catch (error) {
        showNotice(`Rebuild failed, index untouched: ${failureText(error)}`, 4000);
      }
    })();
  }, [reloadIndex, showNotice]);

  const openSettings = useCallback(
    (section?: SettingsSectionId) => {
      setSettingsFocus(section ? { section, nonce: Date.now() } : null);
      void go("settings");
    },
    [go],
  );

  const actions = useMemo<CommandActions>(
    () => ({
      newEntry,
      go: (next) => void go(next),
      back,
      openDoc: (doc) => setOpenDocId(doc),
      openSettings,
      checkUpdates: () => {
        setSettingsFocus({ section: "about", nonce: Date.now() });
        void go("settings");
        setUpdateCheckNonce((n) => n + 1);
      },
      setAppearance: (appearance) => {
        applyAppearance(appearance);
        storeAppearance(appearance);
        window.dispatchEvent(new Event(PREFS_CHANGED_EVENT));
        showNotice(appearanceNotice(appearance), 3500);
      },
      toggleFab: () => {
        const on = !isNewEntryButtonEnabled();
        setNewEntryButtonEnabled(on);
        window.dispatchEvent(new Event(PREFS_CHANGED_EVENT));
        showNotice(on ? "The pen is back on every screen" : "The pen is put away — Ctrl+N still works", 3500);
      },
      toggleReplayRecording: () => {
        const on = !isReplayRecordingOn();
        writePreference(RECORD_REPLAY_KEY, on ? "on" : "off");
        window.dispatchEvent(new Event(PREFS_CHANGED_EVENT));
        showNotice(on ? "Recording the writing process" : "Not recording the writing process", 3500);
      },
      toggleReflectEngagement: () => {
        const on = !isReflectEngagementOn();
        writePreference(REFLECT_ENGAGEMENT_KEY, on ? "on" : "off");
        window.dispatchEvent(new Event(PREFS_CHANGED_EVENT));
        showNotice(on ? "Reflect responds to highlights and notes" : "Reflect just shows — nothing is counted", 3500);
      },
      toggleNotesView: () => {
        const next: NotesView = getNotesView() === "traditional" ? "inline" : "traditional";
        setNotesView(next);
        window.dispatchEvent(new Event(PREFS_CHANGED_EVENT));
        showNotice(
          next === "traditional"
            ? "Footnotes read traditionally — numbered, listed at the foot"
            : "Footnotes read as inline responses",
          3500,
        );
      },
      sweepInbox,
      rebuildIndex,
      signalView: (id) => signalCommand(id),
    }),
    [newEntry, go, back, openSettings, showNotice, sweepInbox, rebuildIndex],
  );

  const runCommand = useCallback((id: string) => void dispatchCommand(id, buildCommandContext, actions), [buildCommandContext, actions]);
  const runCommandRef = useRef(runCommand);
  useLayoutEffect(() => {
    runCommandRef.current = runCommand;
  });

  // ---- Reflect's changes inside entries ------------------------------------------------------

  const patchByDate = useCallback(
    async (date: string, change: (body: string) => string | null): Promise<string | null> => {
      const folder = live.current.root;
      const writer = writerRef.current;
      if (!folder || !writer || !date) return null;
      const meta = writer.current().find((record) => record.created === date);
      if (!meta) return null;
      const result = await patchEntryInIndex(folder, writer.update, meta, change);
      if (!result) return null;
      return result.body;
    },
    [],
  );

  const toggleHighlightInEntry = useCallback(
    async (date: string, sentence: string): Promise<boolean | null> => {
      try {
        const body = await patchByDate(date, (text) => toggleSentenceHighlight(text, sentence)?.body ?? null);
        if (body === null) return null;
        const state = isSentenceHighlighted(body, sentence);
        setHighlightOverrides((map) => new Map(map).set(sentence, state));
        return state;
      } catch (error) {
        console.error("Failed to toggle highlight:", error);
        return null;
      }
    },
    [patchByDate],
  );

  const changeNotes = useCallback(
    async (date: string, sentence: string, change: (body: string) => string | null, failure: string) => {
      try {
        const body = await patchByDate(date, change);
        if (body === null) return null;
        const notes = notesOfSentence(body, sentence);
        setNoteOverrides((map) => new Map(map).set(sentence, notes));
        return { notes } satisfies LineNotesAnswer;
      } catch (error) {
        console.error(failure, error);
        return null;
      }
    },
    [patchByDate],
  );

  const addNoteInEntry = useCallback(
    (date: string, sentence: string, text: string) =>
      changeNotes(date, sentence, (body) => addNote(body, sentence, text)?.body ?? null, "Failed to add note:"),
    [changeNotes],
  );

  const editNoteInEntry = useCallback(
    (date: string, sentence: string, noteId: string, text: string) =>
      changeNotes(date, sentence, (body) => editNote(body, noteId, text)?.body ?? null, "Failed to edit note:"),
    [changeNotes],
  );

  // ---- Listeners for the life of the root ------------------------------------------------------

  useEffect(() => {
    const onFab = () => setFabEnabled(isNewEntryButtonEnabled());
    const onNotes = () => setNotesViewState(getNotesView());
    window.addEventListener(NEW_ENTRY_BUTTON_EVENT, onFab);
    window.addEventListener(NOTES_VIEW_EVENT, onNotes);
    return () => {
      window.removeEventListener(NEW_ENTRY_BUTTON_EVENT, onFab);
      window.removeEventListener(NOTES_VIEW_EVENT, onNotes);
    };
  }, []);

  useEffect(() => {
    broadcastPaletteOpen(paletteOpen);
  }, [paletteOpen]);

  useEffect(() => {
    document.documentElement.setAttribute("data-desktop-shell", "");
  }, []);

  useEffect(() => {
    const stop = listen<unknown>(MENU_EVENT, (event) => {
      const id = commandForMenu(event.payload);
      if (id) runCommandRef.current(id);
    });
    const onKeyDown = (event: KeyboardEvent) => {
      handleChordKeydown(event, (id) => runCommandRef.current(id));
    };
    window.addEventListener("keydown", onKeyDown);
    return () => {
      stop();
      window.removeEventListener("keydown", onKeyDown);
    };
  }, []);

  // The palette key, Escape on the reading screens and in Settings, and typing to start an entry.
  useEffect(() => {
    if (phase !== "ready") return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      const state = live.current;
      const key = event.key;
      if (key.toLowerCase() === "k" && event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey) {
        event.preventDefault();
        event.stopPropagation();
        setPaletteOpen((open) => !open);
        return;
      }
      if (event.defaultPrevented || state.openDocId !== null) return;
      const reading = state.view === "timeline" || state.view === "nimbrel" || state.view === "reflection";
      if (key === "Escape") {
        if (state.view === "settings" && !isTextTarget(event.target, false)) {
          back();
          return;
        }
        if (
          reading &&
          !state.paletteOpen &&
          !state.onboardingShown &&
          draftHasContent(state.draftState) &&
          !event.isComposing &&
          !isTextTarget(event.target, true)
        ) {
          event.preventDefault();
          show("write");
        }
        return;
      }
      if (
        reading &&
        stillFirstView.current &&
        !state.paletteOpen &&
        !state.onboardingShown &&
        !event.metaKey &&
        !event.ctrlKey &&
        !event.isComposing &&
        key.length === 1 &&
        key !== " " &&
        !isTextTarget(event.target, true)
      ) {
        event.preventDefault();
        installDraft(key);
        show("write");
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [phase, back, show, installDraft]);

  useEffect(() => {
    const onPopState = (event: PopStateEvent) => {
      const state = live.current;
      const wanted = (event.state as Partial<HistoryState> | null)?.view;
      if (state.phase !== "ready" || typeof wanted !== "string") return;
      // A step back onto a view whose record is gone lands on the Timeline instead of a blank page.
      let target: View = wanted as View;
      if (target === "entry" && !state.entryMeta) target = "timeline";
      if (target === "replay" && !state.replayTarget) target = state.entryMeta ? "entry" : "timeline";
      if (target !== state.view) fromHistory.current = true;
      if (target === "reflection" && state.held) setSkipAnimations(true);
      if (target !== "entry" && target !== "replay") setEntryMeta(null);
      show(target);
    };
    window.addEventListener("popstate", onPopState);
    return () => window.removeEventListener("popstate", onPopState);
  }, [show]);

  // ---- Screens ---------------------------------------------------------------------------------

  const docOverlay = openDocId !== null && (
    <Suspense fallback={null}>
      <Documents.View doc={openDocId} onClose={() => setOpenDocId(null)} />
    </Suspense>
  );
  const showDoc = (doc: string) => {
    if (isHelpDocId(doc)) setOpenDocId(doc);
  };

  if (phase === "loading") {
    return (
      <div className="app-loading">
        <div className="app-loading__logo">N</div>
      </div>
    );
  }
  if (phase === "setup") {
    return (
      <>
        <FolderSetup onSelect={connectFolder} />
        {docOverlay}
      </>
    );
  }
  if (phase === "index-error") {
    return (
      <>
        <div className="folder-setup scroll-hidden">
          <div className="folder-setup__inner">
            <div className="folder-setup__logo">N</div>
            <h1 className="folder-setup__title">Nimbrel</h1>
            <p className="folder-setup__description">
              Your journal&apos;s index couldn&apos;t be read just now. Your entries are safe — but opening anyway could
              save an index that forgets them, so Nimbrel is waiting instead.
            </p>
            <p className="folder-setup__description">
              If the folder lives in iCloud Drive, give it a moment to finish downloading, then try again.
            </p>
            <button
              type="button"
              className="folder-setup__button"
              onClick={() => {
                setPhase("loading");
                setRetry((n) => n + 1);
              }}
            >
              Try again
            </button>
          </div>
        </div>
        {docOverlay}
      </>
    );
  }
  if (!storage) return null;

  const highlightedOf = (sentence: string) =>
    highlightOverrides.get(sentence) ?? held?.isHighlighted(sentence) ?? false;
  const notesOf = (sentence: string) => noteOverrides.get(sentence) ?? held?.notesOf(sentence) ?? [];

  let main: JSX.Element | null = null;
  if (view === "write") {
    // A view that is going away (its save on leaving) may still report; what it reports belongs
    // to its own draft only.
    const draftId = draftState.draft.id;
    const ofThisDraft = (update: (state: DraftState) => DraftState) =>
      setDraftState((state) => (state.draft.id === draftId ? update(state) : state));
    main = (
      <Write.View
        key={draftId}
        draft={draftState.draft}
        filename={draftState.filename}
        pendingPhotos={draftState.pendingPhotos}
        onDraftChange={(draft) => ofThisDraft((state) => ({ ...state, draft }))}
        onPhotosAdded={(photos) => ofThisDraft((state) => ({ ...state, pendingPhotos: [...state.pendingPhotos, ...photos] }))}
        onPhotosSaved={(photos) => ofThisDraft((state) => withPhotosSaved(state, photos))}
        onPendingPhotosSet={(pendingPhotos) => ofThisDraft((state) => ({ ...state, pendingPhotos }))}
        onFilenameChange={(filename) => ofThisDraft((state) => ({ ...state, filename }))}
        onSaveFailed={(message) =>
          showNotice(`Not saved — ${withStop(message)} The text stays here and is saved with your next change.`, SAVE_FAILED_NOTICE_MS)
        }
        onDone={finishDraft}
      />
    );
  } else if (view === "timeline") {
    main = <Timeline.View onSelectEntry={(meta, flash) => openEntry(meta, flash)} onNewEntry={newEntry} />;
  } else if (view === "entry" && entryMeta) {
    main = (
      <Entry.View
        key={entryMeta.id}
        meta={entryMeta}
        onBack={() => void go(entryOrigin)}
        onWatchReplay={() => openReplay(entryMeta)}
        flashSentence={flashSentence ?? undefined}
        onFlashHandled={() => setFlashSentence(null)}
        onSurfaceState={handleSurfaceState}
        notesView={notesView}
      />
    );
  } else if (view === "nimbrel") {
    main = <Rediscovery.View onSelectEntry={(meta) => openEntry(meta)} />;
  } else if (view === "replay" && replayTarget) {
    main = <Replay.View meta={replayTarget.meta} onBack={closeReplay} targetSentence={replayTarget.sentence} />;
  } else if (view === "reflection" && held) {
    main = (
      <Reflect.View
        reflection={held.reflection}
        skipAnimations={skipAnimations}
        standoutScript={standoutScript}
        highlightedOf={highlightedOf}
        notesOf={notesOf}
        onToggleHighlight={toggleHighlightInEntry}
        onAddNote={addNoteInEntry}
        onEditNote={editNoteInEntry}
        onReadEntry={(meta, line) => {
          setFlashSentence(line);
          setEntryMeta(meta);
          setEntryOrigin("reflection");
          show("entry");
        }}
        findEntry={(date) => index.find((meta) => meta.created === date) ?? null}
        onWatchSentence={(meta, line) => openReplay(meta, line)}
      />
    );
  } else if (view === "settings") {
    main = (
      <Settings.View
        onFolderPicked={connectFolder}
        onShowDoc={showDoc}
        updateCheckNonce={updateCheckNonce}
        focus={settingsFocus}
      />
    );
  }

  const penShown = fabEnabled && (view === "timeline" || view === "reflection" || view === "nimbrel" || view === "settings");

  return (
    <StorageContext.Provider value={storage}>
      <div className="app">
        <main className="app__main">
          <Suspense fallback={null}>{main}</Suspense>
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
            <Palette.View ctx={commandContextOf(snapshot)} actions={actions} onClose={() => setPaletteOpen(false)} />
          </Suspense>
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

