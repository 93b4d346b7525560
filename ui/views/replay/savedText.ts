// The entry's body as saved, which a replay must end on.
import { openDir, readText, type DirHandle } from "../../host/storage";
import { parseEntry } from "../../journal/entryFormat";
import { ENTRIES_DIR } from "../../journal/journalIndex";
import { entryLocation } from "../../journal/replayFiles";

/** The saved body of the entry, or null when its file cannot be read. */
export async function readSavedBody(root: DirHandle, filename: string): Promise<string | null> {
  try {
    const { year } = entryLocation(filename);
    const name = filename.slice(year.length + 1);
    return parseEntry(await readText(await openDir(root, ENTRIES_DIR, year), name)).body;
  } catch {
    return null;
  }
}
