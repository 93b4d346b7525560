// What an import or an inbox sweep killed midway leaves in the journal, tidied at the next start
// and at the next import: temporary files of writes that never reached their rename, and the
// media folders a Day One import filled before it could write their entry files.
//
// A media folder is removed only when the import itself listed it: before it writes any photo the
// import records the folders it is about to fill, and it removes that record once it has finished.
// A listed folder without its entry file goes only when it holds nothing but the import's own photo
// files, so a file the user put there keeps the folder and all it holds.
// A temporary file goes only when it is old enough that no write still under way can own it.
import { loadCaptureFolder } from "../host/folders";
import * as hostFs from "../host/hostFs";
import { ensureDir, isAddressableName, joinPath, openDir, readText, removeFile, TMP_SUFFIX, writeText, type DirHandle } from "../host/storage";
import { ENTRIES_DIR, META_DIR } from "../journal/journalIndex";
import { ARCHIVE_DIR, INBOX_DIR, linkedInboxFolder } from "./inbox";

/** The import's record of the media folders it is filling, in the journal's meta folder. */
export const UNFINISHED_IMPORT_FILE = "unfinished-import.json";
const RECORD_VERSION = 1;

/** A write renames its temporary file within moments; one this old belongs to no write under way. */
export const STALE_TEMPORARY_MS = 60_000;

// The only files a Day One import writes into an entry's folder: photos, copied or converted, and
// video frames, each possibly as the temporary file of its write.
const IMPORT_MEDIA_RE = /^photo_\d{3,}\.(?:jpg|png|gif|webp|tiff)(?:\.nimbrel-tmp)?$/;
const YEAR_RE = /^\d{4}$/;

export interface TidyResult {
  /** Media folders of an unfinished import removed, as "<year>/<folder>". */
  removedFolders: string[];
  /** Temporary files removed, as absolute paths. */
  removedTemporaries: string[];
}

/** Records the media folders ("<year>/<folder>") an import is about to fill. */
export async function recordUnfinishedImport(root: DirHandle, folders: readonly string[]): Promise<void> {
  const meta = await ensureDir(root, META_DIR);
  await writeText(meta, UNFINISHED_IMPORT_FILE, JSON.stringify({ version: RECORD_VERSION, folders }));
}

async function listing(path: string): Promise<hostFs.HostDirEntry[]> {
  try {
    return await hostFs.readDir(path);
  } catch {
    return [];
  }
}

async function unfinishedFolders(root: DirHandle): Promise<string[] | null> {
  const meta = await openDir(root, META_DIR);
  let text: string;
  try {
    text = await readText(meta, UNFINISHED_IMPORT_FILE);
  } catch {
    return null;
  }
  try {
    const record = JSON.parse(text) as { folders?: unknown };
    if (!Array.isArray(record.folders)) return [];
    return record.folders.filter(
      (folder): folder is string =>
        typeof folder === "string" && folder.split("/").length === 2 && folder.split("/").every(isAddressableName),
    );
  } catch {
    // A record that cannot be read names nothing that could safely be removed.
    return [];
  }
}

/**
 * What a failed import wrote, removed at once: the temporary files of the entry files it named
 * ("<year>/<file name>"), then the media folders its record lists and the record itself. Never fails.
 */
export async function tidyFailedImport(root: DirHandle, entryFiles: readonly string[]): Promise<void> {
  try {
    const entries = await openDir(root, ENTRIES_DIR);
    for (const file of entryFiles) {
      const [year, name] = file.split("/");
      if (!isAddressableName(year) || !isAddressableName(name)) continue;
      await hostFs.remove(joinPath(entries.dir.path, year, name + TMP_SUFFIX), false).catch(() => undefined);
    }
  } catch {
    // The entries folder could not be reached: the record below still names what to look at.
  }
  await tidyUnfinishedImport(root);
}

/**
 * Removes what an unfinished import left in the folders it listed: a folder whose entry file was
 * never written and that holds only the import's photo files. The record
 * goes when every listed folder has been looked at. Never fails.
 */
export async function tidyUnfinishedImport(root: DirHandle): Promise<string[]> {
  const removed: string[] = [];
  try {
    const folders = await unfinishedFolders(root);
    if (folders === null) return removed;
    const byYear = new Map<string, string[]>();
    for (const folder of folders) {
      const [year, name] = folder.split("/");
      byYear.set(year, [...(byYear.get(year) ?? []), name]);
    }
    const entries = await openDir(root, ENTRIES_DIR);
    for (const [year, names] of byYear) {
      const yearPath = joinPath(entries.dir.path, year);
      const present = await listing(yearPath);
      const folderNames = new Set(present.filter((item) => item.isDirectory).map((item) => item.name));
      const entryFiles = new Set(present.filter((item) => item.isFile).map((item) => item.name));
      for (const name of names) {
        if (!folderNames.has(name) || entryFiles.has(`${name}.md`)) continue;
        if (await removeImportMedia(joinPath(yearPath, name))) removed.push(`${year}/${name}`);
      }
    }
    await removeFile(await openDir(root, META_DIR), UNFINISHED_IMPORT_FILE);
  } catch {
    // Left for the next start: the record stays until its folders could be looked at.
  }
  return removed;
}

/** The folder with its photos when it holds nothing but the import's photos; true when it went. */
async function removeImportMedia(folderPath: string): Promise<boolean> {
  const items = await hostFs.readDir(folderPath);
  // Anything else in it (a file the user put there, a replay folder) keeps the folder as it is.
  if (items.some((item) => !item.isFile || !IMPORT_MEDIA_RE.test(item.name))) return false;
  for (const item of items) await hostFs.remove(joinPath(folderPath, item.name), false);
  // Not recursive: a file that arrived meanwhile makes the removal fail and keeps the folder.
  return hostFs.remove(folderPath, false).then(
    () => true,
    () => false,
  );
}

async function modificationTime(path: string): Promise<number | null> {
  try {
    const info = await hostFs.stat(path);
    return typeof info.mtime === "number" && Number.isFinite(info.mtime) ? info.mtime : null;
  } catch {
    return null;
  }
}

async function removeStaleIn(folderPath: string, now: number, removed: string[]): Promise<void> {
  for (const item of await listing(folderPath)) {
    if (!item.isFile || !item.name.endsWith(TMP_SUFFIX) || item.name === TMP_SUFFIX) continue;
    const path = joinPath(folderPath, item.name);
    const mtime = await modificationTime(path);
    if (mtime === null || now - mtime < STALE_TEMPORARY_MS) continue;
    try {
      await hostFs.remove(path, false);
      removed.push(path);
    } catch {
      // Tried again next time.
    }
  }
}

/**
 * Removes stale temporary files where imports and sweeps write: the meta folder (the index), the
 * year folders (entry files), the inbox and its archive, the capture folder's archive. Never fails.
 */
export async function removeStaleTemporaries(root: DirHandle, now = Date.now()): Promise<string[]> {
  const removed: string[] = [];
  try {
    // An inbox that is a link to another folder is not the journal's to tidy.
    const inboxFolders = (await linkedInboxFolder(root)) ? [] : [INBOX_DIR, joinPath(INBOX_DIR, ARCHIVE_DIR)];
    const folders = [META_DIR, ENTRIES_DIR, ...inboxFolders].map((name) => joinPath(root.dir.path, name));
    const entries = joinPath(root.dir.path, ENTRIES_DIR);
    for (const item of await listing(entries)) {
      if (item.isDirectory && YEAR_RE.test(item.name)) folders.push(joinPath(entries, item.name));
    }
    const capture = await loadCaptureFolder().catch(() => null);
    if (capture) folders.push(joinPath(capture.dir.path, ARCHIVE_DIR));
    for (const folder of folders) await removeStaleIn(folder, now, removed);
  } catch {
    // Tidying only: whatever is left is tried again next time.
  }
  return removed;
}

/** Everything a killed import or sweep left behind; run at start-up and before each import. */
export async function tidyInterruptedWork(root: DirHandle, now = Date.now()): Promise<TidyResult> {
  const removedFolders = await tidyUnfinishedImport(root);
  const removedTemporaries = await removeStaleTemporaries(root, now);
  return { removedFolders, removedTemporaries };
}
