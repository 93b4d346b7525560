// The one write of an entry that is being edited, for the Write view's draft and the Entry view
// alike: its pending photos into the entry's folder, then the entry file, then its index record,
// and never into a journal folder that has gone away.
import type { DirHandle } from "../../host/storage";
import { serializeEntry, type Entry } from "../../journal/entryFormat";
import { entryPlace, writeEntryFile } from "../../journal/entryFiles";
import type { IndexChange } from "../../journal/indexWriter";
import type { EntryMeta } from "../../journal/journalIndex";
import { upsertEntryRecord } from "../../journal/patchEntry";
import { writePendingPhotos, type PendingPhoto } from "../../journal/photos";
import { ensureJournalFolder } from "./useAutosave";

export type UpdateIndex = (change: IndexChange) => Promise<EntryMeta[]>;

export interface SavedEntry {
  /** The entry as written, its photos including the pending ones this save wrote. */
  entry: Entry;
  /** The pending photos this save wrote; only these may leave the view's pending list. */
  written: PendingPhoto[];
}

export interface EntrySaveSteps {
  /**
   * The pending photos are in the entry's folder, before the entry file is written: the view takes
   * them off its pending list now, so a photo added while the save goes on waits for the next.
   */
  photosWritten?: (saved: SavedEntry) => void;
  /** The entry file is written, before its index record is. */
  fileWritten?: () => void;
}

/**
 * Writes `entry` with `pending` at the place its record names (`filename`: the year folder, "/"
 * and the file name). The index record replaces any other record of the same file.
 */
export async function saveEntry(
  root: DirHandle,
  updateIndex: UpdateIndex,
  place: Pick<EntryMeta, "filename">,
  entry: Entry,
  pending: readonly PendingPhoto[],
  steps: EntrySaveSteps = {},
): Promise<SavedEntry> {
  await ensureJournalFolder(root);
  const { year, base } = entryPlace(place.filename);
  const written = [...pending];
  const saved = withWrittenPhotos(entry, written);
  if (written.length > 0) {
    await writePendingPhotos(root, year, base, written);
    steps.photosWritten?.({ entry: saved, written });
  }
  await writeEntryFile(root, place.filename, serializeEntry(saved));
  steps.fileWritten?.();
  await updateIndex(upsertEntryRecord(saved, place.filename));
  return { entry: saved, written };
}

/** Appends the names a save wrote to the newest entry's photos, keeping whatever changed since. */
export function withWrittenPhotos(newest: Entry, written: readonly PendingPhoto[]): Entry {
  const names = written.map((photo) => photo.filename).filter((n) => !newest.photos.includes(n));
  return names.length === 0 ? newest : { ...newest, photos: [...newest.photos, ...names] };
}

/** The pending list without the photos a save wrote; photos added during the save stay. */
export function withoutWritten(pending: readonly PendingPhoto[], written: readonly PendingPhoto[]): PendingPhoto[] {
  const done = new Set(written);
  return pending.filter((photo) => !done.has(photo));
}
