// The folders a Day One import writes into: one year folder and one media folder an entry, each
// made once however many files go into it, and made again for the next file if making it failed.
import * as hostFs from "../host/hostFs";
import { desktopHandle, ensureDir, joinPath, type DirHandle } from "../host/storage";
import { entryBaseName } from "../journal/photos";
import type { NewEntry } from "./dayOneNewEntries";

export interface ImportFolders {
  yearFolder(year: string): Promise<DirHandle>;
  mediaFolderOf(entry: NewEntry): Promise<DirHandle>;
}

/**
 * An entry's media folder, named free a moment ago: made at once inside its year folder, which
 * was made (and the journal found) first, so a journal that went missing is never made anew.
 */
async function mediaFolder(yearFolder: Promise<DirHandle>, name: string): Promise<DirHandle> {
  const year = await yearFolder;
  try {
    await hostFs.mkdir(joinPath(year.dir.path, name), false);
    return desktopHandle(joinPath(year.dir.path, name));
  } catch {
    return ensureDir(year, name);
  }
}

// A failed creation is forgotten, so the next file that needs the folder tries again.
function madeOnce<K>(make: (key: K) => Promise<DirHandle>): (key: K) => Promise<DirHandle> {
  const made = new Map<K, Promise<DirHandle>>();
  return (key) => {
    let pending = made.get(key);
    if (!pending) {
      pending = make(key);
      pending.catch(() => made.delete(key));
      made.set(key, pending);
    }
    return pending;
  };
}

export function importFolders(entriesDir: DirHandle): ImportFolders {
  const yearFolder = madeOnce((year: string) => ensureDir(entriesDir, year));
  const mediaFolderOf = madeOnce((entry: NewEntry) =>
    mediaFolder(yearFolder(entry.converted.year), entryBaseName(entry.converted.filename)),
  );
  return { yearFolder, mediaFolderOf };
}
