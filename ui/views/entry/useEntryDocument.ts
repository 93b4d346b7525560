// The entry the Entry view holds in either mode, with its pending photos: the newest of both kept
// where handlers and saves that run after the render can read them, and changed so that a save
// started in the same turn already sees the change. It is saved through the editing views' one
// path; a save with nothing new writes nothing, and while the entry is being deleted no save may
// write it or its record back.
import { useCallback, useRef, useState, type RefObject } from "react";
import type { ReplayBinding } from "../../editor/useReplayRecorder";
import type { WriteAreaHandle } from "../../editor/WriteArea";
import type { DirHandle } from "../../host/storage";
import { nowLocalIso, serializeEntry, type Entry } from "../../journal/entryFormat";
import type { EntryMeta } from "../../journal/journalIndex";
import { patchEntryInIndex } from "../../journal/patchEntry";
import type { PendingPhoto } from "../../journal/photos";
import { useLatest } from "../../react/useLatest";
import { saveEntry, withoutWritten, withWrittenPhotos, type UpdateIndex } from "../editing/entrySave";
import { inEntrySaveTurn } from "../editing/useAutosave";
import { useEntrySaves } from "../editing/useEntrySaves";
import { usePhotoEditing, type PhotoEditing } from "../editing/usePhotoEditing";

export interface EntryDocumentPorts {
  root: DirHandle;
  updateIndex: UpdateIndex;
  meta: EntryMeta;
  initialEntry: Entry;
  /** The edit session's recording, none while reading. */
  bindRef: RefObject<ReplayBinding | null>;
  /** The editor while it is shown: it takes references to added photos at its caret. */
  editor: () => WriteAreaHandle | null;
}

export interface EntryDocument {
  entry: Entry;
  pending: PendingPhoto[];
  /** The newest entry, also between a change and the render it asks for. */
  newest: () => Entry;
  /** The newest index record of the entry. */
  meta: () => EntryMeta;
  updateEntry: (change: (current: Entry) => Entry) => void;
  saving: boolean;
  error: string | null;
  photos: PhotoEditing;
  /**
   * Writes what is unsaved, then changes the body on disk with `edit` of the newest body (none:
   * nothing to change), all in one save turn; the view's entry takes the result.
   */
  patchBody: (edit: (body: string) => string | null) => Promise<void>;
  /**
   * Runs `remove` in the entry's save turn with every save held off from now on, after stopping
   * the edit session's recording (its last lines written now), so that neither a save nor a
   * replay file brings anything back. When it fails, saves are let through again and a change
   * that waited meanwhile is written now.
   */
  whileDeleting: (remove: () => Promise<void>) => Promise<void>;
}

export function useEntryDocument({ root, updateIndex, meta, initialEntry, bindRef, editor }: EntryDocumentPorts): EntryDocument {
  const [entry, setEntry] = useState<Entry>(initialEntry);
  const [pending, setPending] = useState<PendingPhoto[]>([]);
  // Changed with the state, and before it renders, by the two updates below.
  const entryRef = useRef(entry);
  const pendingRef = useRef(pending);
  const newestMeta = useLatest(meta);
  // The entry file's content as this view last wrote it (or loaded it).
  const [loadedText] = useState(() => serializeEntry(initialEntry));
  const lastWrittenRef = useRef(loadedText);
  const deletingRef = useRef(false);
  const skippedSaveRef = useRef(false);

  const updateEntry = useCallback((change: (current: Entry) => Entry) => {
    const next = change(entryRef.current);
    entryRef.current = next;
    setEntry(next);
  }, []);

  const updatePending = useCallback((change: (current: PendingPhoto[]) => PendingPhoto[]) => {
    const next = change(pendingRef.current);
    pendingRef.current = next;
    setPending(next);
  }, []);

  // Runs inside the entry's save turn. Only the photos this write took leave the pending list, so
  // one added meanwhile waits for the next save.
  const writeNewest = useCallback(async (): Promise<void> => {
    if (deletingRef.current) {
      skippedSaveRef.current = true;
      return;
    }
    const snapshot = entryRef.current;
    const batch = pendingRef.current;
    if (batch.length === 0 && serializeEntry(snapshot) === lastWrittenRef.current) return;
    const result = await saveEntry(root, updateIndex, newestMeta(), snapshot, batch, {
      photosWritten: ({ written }) => {
        updateEntry((current) => withWrittenPhotos(current, written));
        updatePending((current) => withoutWritten(current, written));
      },
    });
    lastWrittenRef.current = serializeEntry(result.entry);
    await bindRef.current?.flush();
  }, [root, updateIndex, newestMeta, updateEntry, updatePending, bindRef]);

  const saveKey = meta.filename;
  const { saving, error, saveNow } = useEntrySaves(saveKey, writeNewest, [entry.body, entry.modified, pending.length]);

  const photos = usePhotoEditing({
    root,
    path: meta.filename,
    photos: entry.photos,
    pendingPhotos: pending,
    entry: () => entryRef.current,
    pending: () => pendingRef.current,
    changeEntry: updateEntry,
    addPending: (batch) => updatePending((current) => [...current, ...batch]),
    setPending: (list) => updatePending(() => list),
    replay: () => bindRef.current,
    editor,
  });

  const patchBody = useCallback(
    (edit: (body: string) => string | null) =>
      // Pending edits are written first, so the change applies to the text on screen and no
      // unsaved edit is lost under it.
      inEntrySaveTurn(saveKey, async () => {
        await writeNewest();
        const next = edit(entryRef.current.body);
        if (next === null) return;
        const result = await patchEntryInIndex(root, updateIndex, newestMeta(), () => next);
        if (result) updateEntry((current) => ({ ...current, body: result.body, modified: nowLocalIso() }));
      }),
    [saveKey, writeNewest, root, updateIndex, newestMeta, updateEntry],
  );

  const whileDeleting = useCallback(
    async (remove: () => Promise<void>) => {
      deletingRef.current = true;
      try {
        await bindRef.current?.commit("unmount");
        await inEntrySaveTurn(saveKey, remove);
      } catch (error) {
        deletingRef.current = false;
        // The entry stays: a change that waited for the delete is written now.
        if (skippedSaveRef.current) {
          skippedSaveRef.current = false;
          saveNow().catch((saveError: unknown) => console.error("Save failed:", saveError));
        }
        throw error;
      }
    },
    [saveKey, saveNow, bindRef],
  );

  const newest = useCallback(() => entryRef.current, []);
  return { entry, pending, newest, meta: newestMeta, updateEntry, saving, error, photos, patchBody, whileDeleting };
}
