// The phone inbox: capture files dropped into "inbox/" inside the journal, or into a capture folder
// kept elsewhere, become entries; each consumed file moves into "archive/" beside it.
import { loadCaptureFolder } from "../host/folders";
import * as hostFs from "../host/hostFs";
import { ensureDir, isAddressableName, joinPath, listFiles, readText, writeText, type DirHandle } from "../host/storage";
import { dateFromFilename, entryYear, newId, nowLocalIso, serializeEntry, type Entry } from "../journal/entryFormat";
import type { IndexChange } from "../journal/indexWriter";
import { ENTRIES_DIR, freeEntryFilename, makeEntryMeta, type EntryMeta } from "../journal/journalIndex";
import { isCaptureFile, parseDateLine, stripFrontMatter, frontMatterDate } from "./captureDates";
import { withRecords } from "./flowContext";

export const INBOX_DIR = "inbox";
export const ARCHIVE_DIR = "archive";

export const CAPTURE_INSIDE_JOURNAL_MESSAGE =
  "The capture folder is inside the journal folder — choose a folder outside the journal.";

/**
 * A note larger than this stays in the inbox: no phone note comes near it, and reading, writing and
 * listing one far larger would hold the journal's opening for as long as it takes.
 */
export const INBOX_NOTE_MAX_BYTES = 2 * 1024 * 1024;

/** Why a sweep left the built-in inbox alone: it, or its archive, is a link to another folder. */
export function inboxLinkMessage(folder: string): string {
  return `The ${folder} folder is a link to a folder elsewhere, so it was not swept — make it a plain folder inside the journal folder.`;
}

export function largeNoteMessage(names: readonly string[]): string {
  const shown = names.length === 1 ? `“${names[0]}” is` : `${names.length} notes are`;
  return `${shown} larger than ${INBOX_NOTE_MAX_BYTES / (1024 * 1024)} MB and stayed in the inbox — split it into smaller notes to bring it in.`;
}

export interface SweepResult {
  /** The records given, in their order, then one for each entry made. */
  metas: EntryMeta[];
  /** Only the records this sweep made, for writing through the ordered index writer. */
  added: EntryMeta[];
  imported: number;
  skipped: number;
  deferred: number;
  /** Notes left where they are because they are larger than `INBOX_NOTE_MAX_BYTES`. */
  tooLarge: string[];
  /** Why the built-in inbox was not swept, when it was refused. */
  inboxProblem?: string;
}

export interface InboxSweepResult extends SweepResult {
  captureUnavailable: boolean;
  /** Why the capture folder was not swept, when it was refused rather than unreadable. */
  captureProblem?: string;
}

function normalisedPath(path: string): string {
  const collapsed = path.replace(/\/{2,}/g, "/");
  return collapsed.length > 1 ? collapsed.replace(/\/+$/, "") : collapsed;
}

/**
 * A capture folder in the journal's own tree would sweep the journal's files (entries, the
 * inbox's archive) back into it as new entries; such a folder is refused.
 */
export function captureFolderRefusal(root: DirHandle, folder: DirHandle): string | null {
  const journal = normalisedPath(root.dir.path);
  const capture = normalisedPath(folder.dir.path);
  const inside = capture === journal || capture.startsWith(journal === "/" ? "/" : `${journal}/`);
  return inside ? CAPTURE_INSIDE_JOURNAL_MESSAGE : null;
}


function numberedName(name: string, k: number): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? `${name}-${k}` : `${name.slice(0, dot)}-${k}${name.slice(dot)}`;
}

/**
 * Moves the swept file into the folder's archive under a free name. The file itself is renamed,
 * so the archive keeps exactly the bytes that arrived (a re-encoded copy would lose a byte-order
 * mark, invalid sequences or the original line ends).
 */
export async function archiveCaptureFile(folder: DirHandle, name: string): Promise<void> {
  // The rename goes to the host directly, past the backend's own name checks.
  if (!isAddressableName(name)) throw new Error(`Refused file name ${JSON.stringify(name)}`);
  const archive = await ensureDir(folder, ARCHIVE_DIR);
  const taken = new Set(await listFiles(archive));
  let target = name;
  for (let k = 2; taken.has(target); k++) target = numberedName(name, k);
  await hostFs.rename(joinPath(folder.dir.path, name), joinPath(archive.dir.path, target));
}

function emptyResult(metas: readonly EntryMeta[]): SweepResult {
  return { metas: [...metas], added: [], imported: 0, skipped: 0, deferred: 0, tooLarge: [] };
}

async function noteSize(folder: DirHandle, name: string): Promise<number> {
  if (!isAddressableName(name)) return 0;
  return (await hostFs.stat(joinPath(folder.dir.path, name))).size;
}

export async function sweepFolder(
  folder: DirHandle,
  root: DirHandle,
  metas: readonly EntryMeta[],
): Promise<SweepResult> {
  const names = (await listFiles(folder, isCaptureFile)).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const result = emptyResult(metas);
  if (names.length === 0) return result;
  const entriesDir = await ensureDir(root, ENTRIES_DIR);
  const previews = new Set(metas.map((meta) => meta.preview));
  const taken = new Set<string>();
  for (const name of names) {
    let written = false;
    try {
      if ((await noteSize(folder, name)) > INBOX_NOTE_MAX_BYTES) {
        result.tooLarge.push(name);
        continue;
      }
      const text = await readText(folder, name);
      const dateLine = parseDateLine(text);
      const body = dateLine ? dateLine.body : stripFrontMatter(text);
      if (body === "") {
        result.deferred++;
        continue;
      }
      const created = dateLine?.created ?? frontMatterDate(text) ?? dateFromFilename(name) ?? nowLocalIso();
      const entry: Entry = { id: newId(), created, modified: created, source: "inbox", photos: [], body };
      const year = entryYear(created);
      const probe = makeEntryMeta(entry, "");
      if (previews.has(probe.preview)) {
        await archiveCaptureFile(folder, name);
        result.skipped++;
        continue;
      }
      const file = await freeEntryFilename(root, created, { taken });
      taken.add(file);
      const yearDir = await ensureDir(entriesDir, year);
      await writeText(yearDir, file, serializeEntry(entry));
      const record = makeEntryMeta(entry, `${year}/${file}`);
      result.metas.push(record);
      result.added.push(record);
      previews.add(record.preview);
      written = true;
      await archiveCaptureFile(folder, name);
      result.imported++;
    } catch {
      // An entry already written counts as imported even when its file could not be archived:
      // callers write the index when something was imported, and the record must reach it, or the
      // next sweep would not know the preview and would import the same file a second time.
      if (written) result.imported++;
      else result.deferred++;
    }
  }
  return result;
}

async function isLink(parent: string, name: string): Promise<boolean> {
  try {
    return (await hostFs.readDir(parent)).some((item) => item.name === name && item.isSymlink);
  } catch {
    return false;
  }
}

/**
 * "inbox" or "inbox/archive" when that folder of the journal is a link to another folder, else
 * null. What the sweep and the tidying write there would land in a folder that is not the journal's.
 */
export async function linkedInboxFolder(root: DirHandle): Promise<string | null> {
  if (await isLink(root.dir.path, INBOX_DIR)) return INBOX_DIR;
  if (await isLink(joinPath(root.dir.path, INBOX_DIR), ARCHIVE_DIR)) return `${INBOX_DIR}/${ARCHIVE_DIR}`;
  return null;
}

export async function sweepBuiltInInbox(root: DirHandle, metas: readonly EntryMeta[]): Promise<SweepResult> {
  // The sweep moves what it takes into the inbox's archive: through a link it would import
  // another folder's files and make an archive there.
  const linked = await linkedInboxFolder(root);
  if (linked) return { ...emptyResult(metas), inboxProblem: inboxLinkMessage(linked) };
  const inbox = await ensureDir(root, INBOX_DIR);
  return sweepFolder(inbox, root, metas);
}

async function folderReadable(folder: DirHandle): Promise<boolean> {
  try {
    await hostFs.readDir(folder.dir.path);
    return true;
  } catch {
    return false;
  }
}

export async function sweepPhoneInbox(root: DirHandle, metas: readonly EntryMeta[]): Promise<InboxSweepResult> {
  const inbox = await sweepBuiltInInbox(root, metas);
  const result: InboxSweepResult = { ...inbox, captureUnavailable: false };
  let capture: DirHandle | null;
  try {
    capture = await loadCaptureFolder();
  } catch {
    return result;
  }
  if (!capture) return result;
  const refusal = captureFolderRefusal(root, capture);
  if (refusal) return { ...result, captureUnavailable: true, captureProblem: refusal };
  // The listing of a folder that is gone (or still being synced down) reads as empty; that must
  // show as a capture problem, not as a quiet empty sweep.
  if (!(await folderReadable(capture))) return { ...result, captureUnavailable: true };
  // From here a failure is the journal's (say, its entries folder cannot be made), not the
  // capture folder's, and fails the sweep with its own message.
  const swept = await sweepFolder(capture, root, inbox.metas);
  return {
    metas: swept.metas,
    added: [...inbox.added, ...swept.added],
    imported: inbox.imported + swept.imported,
    skipped: inbox.skipped + swept.skipped,
    deferred: inbox.deferred + swept.deferred,
    tooLarge: [...inbox.tooLarge, ...swept.tooLarge],
    inboxProblem: inbox.inboxProblem,
    captureUnavailable: false,
  };
}

/** The index change that carries a sweep's new records into the latest list. */
export function sweepIndexChange(result: SweepResult): IndexChange {
  return withRecords(result.added);
}

/**
 * The sweep of start-up and folder connection: never fails. The new records go through the
 * root's ordered index writer, applied to its latest list; the answer is that list (or the given
 * one when nothing was imported or anything failed).
 */
export async function sweepAndIndex(
  root: DirHandle,
  metas: readonly EntryMeta[],
  updateIndex: (change: IndexChange) => Promise<EntryMeta[]>,
  tell: (message: string) => void = () => undefined,
): Promise<EntryMeta[]> {
  let result: InboxSweepResult;
  try {
    result = await sweepPhoneInbox(root, metas);
  } catch {
    return [...metas];
  }
  // What the user must do something about is said, the rest of the sweep's counts are not.
  if (result.inboxProblem) tell(result.inboxProblem);
  if (result.tooLarge.length > 0) tell(largeNoteMessage(result.tooLarge));
  if (result.added.length === 0) return [...metas];
  try {
    return await updateIndex(sweepIndexChange(result));
  } catch {
    // The writer keeps the list it failed to write and carries it to the file with the next write;
    // the entries themselves are on disk, so they stay listed.
    return sweepIndexChange(result)(metas) as EntryMeta[];
  }
}
