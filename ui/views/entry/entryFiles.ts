// The Entry view's file operations, apart from React: loading an entry by its index record,
// saving it with its pending photos, and deleting it with its folder. Every path is built from the
// record's filename through the storage backend, whose segment refusals keep a crafted record from
// naming anything outside the journal's year folders.
import { dirExists, ensureDir, readBlob, removeFile, writeText, type DirHandle } from "../../host/storage";
import { parseEntryFor, serializeEntry, type Entry } from "../../journal/entryFormat";
import type { IndexChange } from "../../journal/indexWriter";
import type { EntryMeta } from "../../journal/journalIndex";
import { upsertEntryRecord } from "../../journal/patchEntry";
import { deleteEntryAssets, writePendingPhotos, type PendingPhoto } from "../../journal/photos";
import { entryLocation } from "../../journal/replayFiles";

export type UpdateIndex = (change: IndexChange) => Promise<EntryMeta[]>;

export interface EntryFilePlace {
  year: string;
  name: string;
  base: string;
}

export function entryFilePlace(filename: string): EntryFilePlace {
  const { year, base } = entryLocation(filename);
  return { year, name: filename.slice(year.length + 1), base };
}

/**
 * Reads the entry a record names. A file that is not UTF-8 text is refused rather than shown:
 * editing it would save the undecodable bytes back as replacement characters and lose them.
 */
export async function loadEntry(root: DirHandle, meta: EntryMeta): Promise<Entry> {
  const { year, name } = entryFilePlace(meta.filename);
  const folder = await ensureDir(root, "entries", year);
  const bytes = new Uint8Array(await (await readBlob(folder, name)).arrayBuffer());
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new Error(`${meta.filename} is not a text file`);
  }
  if (text.includes("\u0000")) throw new Error(`${meta.filename} is not a text file`);
  return parseEntryFor(text, meta);
}

export interface SavedEntry {
  /** The entry as written, its photos including the pending ones this save wrote. */
  entry: Entry;
  /** The pending photos this save wrote; only these may leave the view's pending list. */
  written: PendingPhoto[];
}

export async function saveEntry(
  root: DirHandle,
  updateIndex: UpdateIndex,
  meta: EntryMeta,
  entry: Entry,
  pending: readonly PendingPhoto[],
): Promise<SavedEntry> {
  const { year, name, base } = entryFilePlace(meta.filename);
  const written = [...pending];
  if (written.length > 0) await writePendingPhotos(root, year, base, written);
  const saved = withWrittenPhotos(entry, written);
  const folder = await ensureDir(root, "entries", year);
  await writeText(folder, name, serializeEntry(saved));
  await updateIndex(upsertEntryRecord(saved, meta.filename));
  return { entry: saved, written };
}

/**
 * Removes the entry file first and makes sure it is gone before anything else goes: a file the
 * host would not remove fails the delete with the entry's photos, replays and record still in
 * place, so nothing the user would lose is removed for an entry that stays.
 */
export async function deleteEntry(root: DirHandle, updateIndex: UpdateIndex, meta: EntryMeta): Promise<void> {
  const { year, name, base } = entryFilePlace(meta.filename);
  const folder = await ensureDir(root, "entries", year);
  await removeFile(folder, name);
  if (await dirExists(folder, name)) throw new Error(`The entry file ${meta.filename} could not be removed`);
  await deleteEntryAssets(root, year, base);
  await updateIndex((latest) => latest.filter((record) => record.id !== meta.id && record.filename !== meta.filename));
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
