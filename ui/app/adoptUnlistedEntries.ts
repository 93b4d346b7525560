// A save writes the entry file first and the index second; a program killed between the two
// leaves a file that no record lists, and every later index write would leave it out. At start-up
// the entry folders' listing is compared with the index and only the files missing from it are
// read and listed. No file is rewritten: a file without an id gets one in its record only.
import { readDir } from "../host/hostFs";
import { listFiles, openDir, type DirHandle } from "../host/storage";
import { dateFromFilename, fileFrontMatterValue, parseEntry } from "../journal/entryFormat";
import { readEntryFile } from "../journal/entryFiles";
import { ENTRIES_DIR, makeEntryMeta, type EntryMeta } from "../journal/journalIndex";

const YEAR_RE = /^\d{4}$/;

async function yearFolders(root: DirHandle): Promise<string[]> {
  const entries = await openDir(root, ENTRIES_DIR);
  try {
    const listed = await readDir(entries.dir.path);
    return listed.filter((entry) => entry.isDirectory && YEAR_RE.test(entry.name)).map((entry) => entry.name).sort();
  } catch {
    return [];
  }
}

/** Records for the entry files that `list` does not name, in file-name order. */
export async function unlistedEntryRecords(root: DirHandle, list: readonly EntryMeta[]): Promise<EntryMeta[]> {
  const listed = new Set(list.map((meta) => meta.filename));
  const ids = new Set(list.map((meta) => meta.id));
  const found: EntryMeta[] = [];
  for (const year of await yearFolders(root)) {
    const folder = await openDir(root, ENTRIES_DIR, year);
    const names = (await listFiles(folder, (name) => name.endsWith(".md"))).sort();
    for (const name of names) {
      const filename = `${year}/${name}`;
      if (listed.has(filename)) continue;
      try {
        const text = await readEntryFile(root, filename);
        const entry = parseEntry(text);
        // A second copy of a listed entry (a sync conflict) is the rebuild's to sort out; listing
        // it here would give the index two records with one id.
        if (ids.has(entry.id)) continue;
        if (fileFrontMatterValue(text, "created") === undefined) {
          entry.created = dateFromFilename(name) ?? entry.created;
        }
        ids.add(entry.id);
        found.push(makeEntryMeta(entry, filename));
      } catch (error) {
        console.error("[index] could not adopt", filename, error);
      }
    }
  }
  return found;
}
