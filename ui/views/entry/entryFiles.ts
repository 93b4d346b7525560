// The Entry view's file operations, apart from React: loading an entry by its index record and
// deleting it with its folder (saving is the editing views' one write, ../editing/entrySave).
// Every path is built from the record's filename through the storage backend, whose segment
// refusals keep a crafted record from naming anything outside the journal's year folders.
import { errorText } from "../../host/bridge";
import { deleteFile, ensureDir, readBlob, type DirHandle } from "../../host/storage";
import { parseEntryFor, type Entry } from "../../journal/entryFormat";
import type { EntryMeta } from "../../journal/journalIndex";
import { deleteEntryAssets } from "../../journal/photos";
import { entryLocation } from "../../journal/replayFiles";
import type { UpdateIndex } from "../editing/entrySave";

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

/**
 * Removes the entry file first and makes sure it is gone before anything else goes: a file the
 * host would not remove fails the delete with the entry's photos, replays and record still in
 * place, so nothing the user would lose is removed for an entry that stays.
 */
export async function deleteEntry(root: DirHandle, updateIndex: UpdateIndex, meta: EntryMeta): Promise<void> {
  const { year, name, base } = entryFilePlace(meta.filename);
  const folder = await ensureDir(root, "entries", year);
  try {
    await deleteFile(folder, name);
  } catch (error) {
    throw new Error(`The entry file ${meta.filename} could not be removed: ${errorText(error)}`);
  }
  await deleteEntryAssets(root, year, base);
  await updateIndex((latest) => latest.filter((record) => record.id !== meta.id && record.filename !== meta.filename));
}
