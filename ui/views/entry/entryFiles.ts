// The Entry view's file operations, apart from React: loading an entry by its index record and
// deleting it with its folder (saving is the editing views' one write, ../editing/entrySave).
// Every path is built from the record's filename through the storage backend, whose segment
// refusals keep a crafted record from naming anything outside the journal's year folders.
import { errorText } from "../../host/errorText";
import { deleteFile, ensureDir, type DirHandle } from "../../host/storage";
import { parseEntryFor, type Entry } from "../../journal/entryFormat";
import { ENTRIES_DIR, entryPlace, readEntryFile, type EntryPlace } from "../../journal/entryFiles";
import type { EntryMeta } from "../../journal/journalIndex";
import { deleteEntryAssets } from "../../journal/photos";
import type { UpdateIndex } from "../editing/entrySave";

/** The place of an entry file; the journal's own entryFiles module is where it is worked out. */
export type EntryFilePlace = EntryPlace;
export const entryFilePlace: (filename: string) => EntryFilePlace = entryPlace;

/**
 * Reads the entry a record names. A file that is not UTF-8 text is refused rather than shown:
 * editing it would save the undecodable bytes back as replacement characters and lose them.
 */
export async function loadEntry(root: DirHandle, meta: EntryMeta): Promise<Entry> {
  return parseEntryFor(await readEntryFile(root, meta.filename), meta);
}

/**
 * Removes the entry file first and makes sure it is gone before anything else goes: a file the
 * host would not remove fails the delete with the entry's photos, replays and record still in
 * place, so nothing the user would lose is removed for an entry that stays.
 */
export async function deleteEntry(root: DirHandle, updateIndex: UpdateIndex, meta: EntryMeta): Promise<void> {
  const { year, name, base } = entryFilePlace(meta.filename);
  const folder = await ensureDir(root, ENTRIES_DIR, year);
  try {
    await deleteFile(folder, name);
  } catch (error) {
    throw new Error(`The entry file ${meta.filename} could not be removed: ${errorText(error)}`);
  }
  await deleteEntryAssets(root, year, base);
  await updateIndex((latest) => latest.filter((record) => record.id !== meta.id && record.filename !== meta.filename));
}
