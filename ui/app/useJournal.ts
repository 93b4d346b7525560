// The open journal: the phase, the folder, its index and the one ordered writer of that index;
// the start-up from the stored folder and the connection of a newly chosen one. Each opening has
// its own generation: one overtaken by a later start-up or choice installs nothing, so the folder
// chosen last is the one that stays open, whatever order the openings finish in.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { StorageContextValue } from "../context/StorageContext";
import { loadRootFolder, rootFolderAtStart, saveRootFolder } from "../host/folders";
import { checkFolderPath, type DirHandle } from "../host/storage";
import { withRecords } from "../imports/flowContext";
import { sweepAndIndex } from "../imports/inbox";
import { tidyInterruptedWork } from "../imports/interruptedWork";
import { createIndexWriter, type IndexChange, type IndexWriter } from "../journal/indexWriter";
import { IndexReadError, readIndex, type EntryMeta } from "../journal/journalIndex";
import { ADOPTED_QUIETLY_UP_TO, readUnlistedRecords, unlistedEntryFiles } from "./adoptUnlistedEntries";
import { onboardedReplayKey, Onboarding, Write } from "./lazyScreens";
import type { AppPhase } from "./phase";
import type { AdoptionJob } from "./useAdoption";
import { useLatest } from "../react/useLatest";

export interface JournalEvents {
  /** A journal other than the open one was installed: what belonged to the old one goes. */
  onSwitched: () => void;
  /**
   * An opening begins; what it returns runs once the journal is installed (the reflection), and
   * stops where `isCurrent` turns false.
   */
  onOpening: () => (folder: DirHandle, writer: IndexWriter, isCurrent: () => boolean) => Promise<void>;
  /** A first connection of a folder that has not yet shown the replay onboarding. */
  onFirstConnection: () => void;
  /** What the opening's inbox sweep left for the user to see to (a refused inbox, a note too large). */
  onSweepMessage: (text: string) => void;
}

export interface Journal {
  phase: AppPhase;
  root: DirHandle | null;
  index: EntryMeta[];
  /** The installed writer, read at the moment of use. */
  writer: () => IndexWriter | null;
  /** The installed folder and writer, read at the moment of use. */
  current: () => { root: DirHandle | null; writer: IndexWriter | null };
  storage: StorageContextValue | null;
  /** The unlisted entry files the opening left to be read after the first view. */
  adoption: AdoptionJob | null;
  connectFolder: (folder: DirHandle) => Promise<void>;
  retry: () => void;
}

// Refreshes the list from the index file when it can.
async function reloadQuietly(writer: IndexWriter | null): Promise<void> {
  try {
    await writer?.reload();
  } catch {
    // The list stays as it was.
  }
}

function onboardingDone(key: string): boolean {
  try {
    return Boolean(window.localStorage.getItem(key));
  } catch {
    return false;
  }
}

export function useJournal(events: JournalEvents): Journal {
  // What the host wrote into the page: with no folder stored, the setup screen is the first one
  // drawn, with no loading screen and no wait on the store before it.
  const [folderAtStart] = useState(rootFolderAtStart);
  const [phase, setPhase] = useState<AppPhase>(() => (folderAtStart === null ? "setup" : "loading"));
  const [retries, setRetries] = useState(0);
  const [root, setRoot] = useState<DirHandle | null>(null);
  const [index, setIndex] = useState<EntryMeta[]>([]);
  const writerRef = useRef<IndexWriter | null>(null);
  const rootRef = useRef<DirHandle | null>(null);
  // The open journal's writer as state too, so the storage context changes with it.
  const [writer, setWriter] = useState<IndexWriter | null>(null);
  const [adoption, setAdoption] = useState<AdoptionJob | null>(null);
  const generation = useRef(0);
  const latestEvents = useLatest(events);

  /**
   * Reads the folder's index (an `IndexReadError` passes through, before anything is written),
   * lists entry files no record names, sweeps the inbox and installs the journal with its own
   * index writer. Returns whether it was installed: an opening overtaken meanwhile is not.
   */
  const openJournal = useCallback(
    async (folder: DirHandle, isCurrent: () => boolean): Promise<boolean> => {
      const whenInstalled = latestEvents().onOpening();
      // A stored path the host refuses outright (too long, a NUL byte) goes back to the setup screen.
      await checkFolderPath(folder);
      const read = await readIndex(folder);
      // An opening that was called off (the development remount, a later choice) writes nothing.
      if (!isCurrent()) return false;
      let installed = false;
      const opened = createIndexWriter(folder, read, (list) => {
        if (installed && writerRef.current === opened) setIndex(list);
      });
      // A journal whose index lists nothing (a folder brought from elsewhere, a lost index) is
      // listed now, so that a few files of it are there for the first view; a journal with an
      // index is looked over after the first view, since listing the year folders grows with it.
      let adoptLater: readonly string[] | null = null;
      if (read.length === 0) {
        const unlistedFiles = await unlistedEntryFiles(folder, read);
        if (unlistedFiles.length > ADOPTED_QUIETLY_UP_TO) adoptLater = unlistedFiles;
        else if (unlistedFiles.length > 0) {
          const unlisted = (await readUnlistedRecords(folder, read, unlistedFiles)) ?? [];
          if (unlisted.length > 0) {
            await opened.update(withRecords(unlisted)).catch((error: unknown) => {
              console.error("[index] could not write the adopted entries", error);
            });
          }
        }
        if (!isCurrent()) return false;
      }
      await sweepAndIndex(folder, opened.current(), opened.update, (text) => latestEvents().onSweepMessage(text));
      if (!isCurrent()) return false;

      installed = true;
      // The draft belongs to the journal it was begun in: its photos exist only there.
      if (rootRef.current && rootRef.current.dir.path !== folder.dir.path) latestEvents().onSwitched();
      rootRef.current = folder;
      writerRef.current = opened;
      setWriter(opened);
      if (read.length > 0) setAdoption({ root: folder, writer: opened, files: null });
      else setAdoption(adoptLater ? { root: folder, writer: opened, files: adoptLater } : null);
      setRoot(folder);
      setIndex(opened.current());
      await whenInstalled(folder, opened, isCurrent);
      // What a killed import or sweep left behind is tidied off the road to the first view.
      void tidyInterruptedWork(folder).catch((error: unknown) => console.warn("[start] tidying failed", error));
      return isCurrent();
    },
    [latestEvents],
  );

  useEffect(() => {
    const mine = ++generation.current;
    let cancelled = false;
    const isCurrent = () => !cancelled && generation.current === mine;
    (async () => {
      try {
        // "Try again" asks the store afresh; the first opening takes what the page was served with.
        const stored = retries === 0 && folderAtStart !== undefined ? folderAtStart : await loadRootFolder();
        if (!isCurrent()) return;
        if (!stored) {
          setPhase("setup");
          return;
        }
        const writeView = Write.preload();
        const opened = await openJournal(stored, isCurrent);
        await writeView;
        if (opened && isCurrent()) setPhase("ready");
      } catch (error) {
        if (!isCurrent()) return;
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
  }, [retries, openJournal, folderAtStart]);

  const connectFolder = useCallback(
    async (folder: DirHandle): Promise<void> => {
      // The replay onboarding follows a first connection: it comes while the journal opens.
      void Onboarding.preload();
      const writeView = Write.preload();
      const mine = ++generation.current;
      const isCurrent = () => generation.current === mine;
      await saveRootFolder(folder);
      try {
        if (!(await openJournal(folder, isCurrent))) return;
      } catch (error) {
        if (!isCurrent()) return;
        if (error instanceof IndexReadError) {
          setPhase("index-error");
          return;
        }
        throw error;
      }
      const onboarded = onboardingDone(await onboardedReplayKey());
      if (!isCurrent()) return;
      if (!onboarded) latestEvents().onFirstConnection();
      await writeView;
      if (isCurrent()) setPhase("ready");
    },
    [openJournal, latestEvents],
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

  const currentWriter = useCallback(() => writerRef.current, []);
  const current = useCallback(() => ({ root: rootRef.current, writer: writerRef.current }), []);
  const retry = useCallback(() => {
    setPhase("loading");
    setRetries((n) => n + 1);
  }, []);

  return { phase, root, index, writer: currentWriter, current, storage, adoption, connectFolder, retry };
}
