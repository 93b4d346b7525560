// Replay files in an entry's own folder: entries/<YYYY>/<name>/replays/<startedAt>.jsonl, one file
// per writing session, named after the session's start with every ":" written "-".
import { ENTRIES_DIR, entryPlace } from "./entryFiles";
import { stat } from "../host/hostFs";
import { deleteDir, ensureDir, joinPath, listFiles, openDir, readText, writeText, type DirHandle } from "../host/storage";
import { encodeReplayLines, parseReplayLines, type ReplayEvent } from "./replayRecorder";

export const REPLAYS_DIR = "replays";
const REPLAY_EXTENSION = ".jsonl";

export interface EntryLocation {
  year: string;
  base: string;
}

export interface ReplayFileInfo {
  filename: string;
  startedAt: string;
}

/** Anything that names its entry file as the index does: year folder, "/", file name. */
export interface EntryFileRef {
  filename: string;
}

/** The year folder and own folder of a record's entry; `entryPlace` of ./entryFiles gives the file name too. */
export function entryLocation(filename: string): EntryLocation {
  const { year, base } = entryPlace(filename);
  return { year, base };
}

export async function replaysDir(root: DirHandle, meta: EntryFileRef, create: boolean): Promise<DirHandle> {
  const { year, base } = entryLocation(meta.filename);
  return create
    ? ensureDir(root, ENTRIES_DIR, year, base, REPLAYS_DIR)
    : openDir(root, ENTRIES_DIR, year, base, REPLAYS_DIR);
}

export async function listReplayFiles(root: DirHandle, meta: EntryFileRef): Promise<string[]> {
  try {
    const names = await listFiles(await replaysDir(root, meta, false), (name) => name.endsWith(REPLAY_EXTENSION));
    return names.sort();
  } catch {
    return [];
  }
}

export async function readReplayFile(root: DirHandle, meta: EntryFileRef, filename: string): Promise<ReplayEvent[]> {
  return parseReplayLines(await readText(await replaysDir(root, meta, false), filename));
}

/** The replay file's size in bytes, read before the file is, so a caller can pass a large one by. */
export async function replayFileSize(root: DirHandle, meta: EntryFileRef, filename: string): Promise<number> {
  const folder = await replaysDir(root, meta, false);
  return (await stat(joinPath(folder.dir.path, filename))).size;
}

export async function writeReplayFile(
  root: DirHandle,
  meta: EntryFileRef,
  filename: string,
  events: readonly ReplayEvent[],
): Promise<void> {
  if (events.length === 0) return;
  await writeText(await replaysDir(root, meta, true), filename, encodeReplayLines(events));
}

/**
 * Removes the entry's replays. Replays already gone (or never made) count as removed; a folder
 * the host refuses to remove rejects with its reason, since the user is told they are gone.
 */
export async function deleteReplays(root: DirHandle, meta: EntryFileRef): Promise<void> {
  const { year, base } = entryLocation(meta.filename);
  await deleteDir(await ensureDir(root, ENTRIES_DIR, year, base), REPLAYS_DIR);
}

export function replayFileName(startedAt: string): string {
  return startedAt.replace(/:/g, "-") + REPLAY_EXTENSION;
}

// The time part of a name reads HH-MM-SS.mmm followed by the offset, +HH-MM or -HH-MM; the "-"
// right after the seconds is the sign of a negative offset and stays.
const NAMED_TIME_RE = /^(\d{2})-(\d{2})-(\d{2}(?:\.\d+)?)(.*)$/;

export function replayFileInfo(filename: string): ReplayFileInfo {
  const stem = filename.endsWith(REPLAY_EXTENSION) ? filename.slice(0, -REPLAY_EXTENSION.length) : filename;
  const t = stem.indexOf("T");
  if (t < 0) return { filename, startedAt: stem };
  const date = stem.slice(0, t);
  const rest = stem.slice(t + 1);
  const match = NAMED_TIME_RE.exec(rest);
  let time: string;
  if (match) {
    const [, hours, minutes, seconds, offset] = match;
    const sign = offset.startsWith("-") ? "-" : "";
    time = `${hours}:${minutes}:${seconds}${sign}${offset.slice(sign.length).replace(/-/g, ":")}`;
  } else {
    time = rest.replace(/-/g, ":");
  }
  return { filename, startedAt: `${date}T${time}` };
}
