// A save writes the entry file first and the index second; a program killed between the two
// leaves a file that no record lists, and every later index write would leave it out. At start-up
// the entry folders' listing is compared with the index and only the files missing from it are
// read and listed. No file is rewritten: a file without an id gets one in its record only.
//
// A few such files are read before the first view. Many (a folder that never had an index, or one
// whose index was lost) are read after it, a batch at a time, with their count told as they go.
import { readDir } from "../host/hostFs";
import { listFiles, openDir, type DirHandle } from "../host/storage";
import { dateFromFilename, fileFrontMatterValue, parseEntry } from "../journal/entryFormat";
import { readEntryFile } from "../journal/entryFiles";
import { withRecords } from "../imports/flowContext";
import type { IndexChange } from "../journal/indexWriter";
import { ENTRIES_DIR, makeEntryMeta, type EntryMeta } from "../journal/journalIndex";

const YEAR_RE = /^\d{4}$/;

/**
 * Up to this many unlisted files are adopted without a word on screen (before the first view, in a
 * journal whose index lists nothing); more (a folder without its index, or one that lost it) are
 * read after it and show their count meanwhile.
 */
export const ADOPTED_QUIETLY_UP_TO = 50;

// Files read at once: the host answers reads on its worker pool, and a batch parses in a few
// milliseconds, so the page stays answering between batches.
const ADOPT_BATCH = 16;

async function yearFolders(root: DirHandle): Promise<string[]> {
  const entries = await openDir(root, ENTRIES_DIR);
  try {
    const listed = await readDir(entries.dir.path);
    return listed.filter((entry) => entry.isDirectory && YEAR_RE.test(entry.name)).map((entry) => entry.name).sort();
  } catch {
    return [];
  }
}

/** The entry files ("<year>/<file name>") that `list` does not name, in file-name order; nothing is read. */
export async function unlistedEntryFiles(root: DirHandle, list: readonly EntryMeta[]): Promise<string[]> {
  const listed = new Set(list.map((meta) => meta.filename));
  const files: string[] = [];
  for (const year of await yearFolders(root)) {
    const folder = await openDir(root, ENTRIES_DIR, year);
    const names = (await listFiles(folder, (name) => name.endsWith(".md"))).sort();
    for (const name of names) {
      const filename = `${year}/${name}`;
      if (!listed.has(filename)) files.push(filename);
    }
  }
  return files;
}

/** The record of one unlisted entry file, as the index would hold it. */
async function recordOf(root: DirHandle, filename: string): Promise<EntryMeta> {
  const name = filename.slice(filename.indexOf("/") + 1);
  const text = await readEntryFile(root, filename);
  const entry = parseEntry(text);
  if (fileFrontMatterValue(text, "created") === undefined) {
    entry.created = dateFromFilename(name) ?? entry.created;
  }
  return makeEntryMeta(entry, filename);
}

export interface AdoptionOptions {
  /** Told after each batch: how many of the files have been read. */
  progress?: (done: number, total: number) => void;
  /** Asked before each batch; true ends the reading with no records. */
  cancelled?: () => boolean;
}

/**
 * Records for the given unlisted files of `list`'s journal, in their order. A second copy of a
 * listed entry (a sync conflict) is the rebuild's to sort out; listing it here would give the
 * index two records with one id. A file that cannot be read is left out with a console line.
 */
export async function readUnlistedRecords(
  root: DirHandle,
  list: readonly EntryMeta[],
  files: readonly string[],
  options: AdoptionOptions = {},
): Promise<EntryMeta[] | null> {
  const ids = new Set(list.map((meta) => meta.id));
  const found: EntryMeta[] = [];
  for (let at = 0; at < files.length; at += ADOPT_BATCH) {
    if (options.cancelled?.()) return null;
    const batch = files.slice(at, at + ADOPT_BATCH);
    const read = await Promise.allSettled(batch.map((filename) => recordOf(root, filename)));
    read.forEach((outcome, i) => {
      if (outcome.status === "rejected") {
        console.error("[index] could not adopt", batch[i], outcome.reason);
        return;
      }
      if (ids.has(outcome.value.id)) return;
      ids.add(outcome.value.id);
      found.push(outcome.value);
    });
    options.progress?.(at + batch.length, files.length);
  }
  return found;
}

/**
 * The index change that lists records read a while ago: only those whose file the latest list
 * still does not name. A rebuild run meanwhile lists every file itself, under ids of its own (a
 * file without one is given one as it is rewritten), and a second record would double the entry.
 */
export function stillUnlistedRecords(records: readonly EntryMeta[]): IndexChange {
  return (latest) => {
    const listed = new Set(latest.map((meta) => meta.filename));
    return withRecords(records.filter((record) => !listed.has(record.filename)))(latest);
  };
}

/** Records for the entry files that `list` does not name, in file-name order. */
export async function unlistedEntryRecords(root: DirHandle, list: readonly EntryMeta[]): Promise<EntryMeta[]> {
  return (await readUnlistedRecords(root, list, await unlistedEntryFiles(root, list))) ?? [];
}
