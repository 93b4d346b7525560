// The entry's body as saved, which a replay must end on.
import type { DirHandle } from "../../host/storage";
import { parseEntry } from "../../journal/entryFormat";
import { readEntryFile } from "../../journal/entryFiles";

/** The saved body of the entry, or null when its file cannot be read (or is not text). */
export async function readSavedBody(root: DirHandle, filename: string): Promise<string | null> {
  try {
    return parseEntry(await readEntryFile(root, filename)).body;
  } catch {
    return null;
  }
}
