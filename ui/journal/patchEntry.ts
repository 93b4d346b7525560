// One read-modify-write of an entry outside the editor (a highlight from the reading view, a note
// from Reflect). The change is recorded as a one-step writing session of its own.
import { newId, nowLocalIso, parseEntryFor, serializeEntry, type Entry } from "./entryFormat";
import { upsertMeta, writeIndex, type EntryMeta } from "./journalIndex";
import type { IndexChange } from "./indexWriter";
import type { DirHandle } from "../host/storage";
import { readEntryFile, writeEntryFile } from "./entryFiles";
import { replayFileName, writeReplayFile } from "./replayFiles";
import { isReplayRecordingOn, ReplayRecorder } from "./replayRecorder";

export interface PatchResult {
  index: EntryMeta[];
  body: string;
}

/**
 * The index change of one saved entry: its record replaced (or added), and any other record that
 * names the same file dropped, so that one file never stands in the index twice.
 */
export function upsertEntryRecord(entry: Entry, filename: string): IndexChange {
  return (latest) =>
    upsertMeta(
      latest.filter((meta) => meta.id === entry.id || meta.filename !== filename),
      entry,
      filename,
    );
}

async function patchFile(
  root: DirHandle,
  meta: EntryMeta,
  change: (body: string) => string | null,
  installIndex: (patched: Entry) => Promise<EntryMeta[]>,
): Promise<PatchResult | null> {
  // A record without its year folder, or a file that is not UTF-8 text, fails here with a message
  // that names it: writing such a file back would lose its undecodable bytes.
  // The record's identity stands for a file without its own, so the patch never forks the entry.
  const entry = parseEntryFor(await readEntryFile(root, meta.filename), meta);

  const body = change(entry.body);
  if (body === null || body === entry.body) return null;

  const patched = { ...entry, body, modified: nowLocalIso() };
  await writeEntryFile(root, meta.filename, serializeEntry(patched));
  const newIndex = await installIndex(patched);

  if (isReplayRecordingOn()) {
    const startedAt = nowLocalIso();
    const recorder = new ReplayRecorder(entry.body, newId(), startedAt);
    recorder.recordInput(entry.body, body, 0, entry.body.length, "insertText");
    recorder.commit("done");
    try {
      await writeReplayFile(root, meta, replayFileName(startedAt), recorder.drain());
    } catch (error) {
      // The entry and the index are written: the change stands, and the caller must install the
      // new index, or its next index write would drop the change again.
      console.error("[replay] session write failed", error);
    }
  }
  return { index: newIndex, body };
}

export async function patchEntry(
  root: DirHandle,
  index: readonly EntryMeta[],
  meta: EntryMeta,
  change: (body: string) => string | null,
): Promise<PatchResult | null> {
  return patchFile(root, meta, change, async (patched) => {
    const newIndex = upsertEntryRecord(patched, meta.filename)(index);
    await writeIndex(root, newIndex);
    return [...newIndex];
  });
}

/** `patchEntry` whose index change goes through the root's one ordered index-write line. */
export async function patchEntryInIndex(
  root: DirHandle,
  updateIndex: (change: IndexChange) => Promise<EntryMeta[]>,
  meta: EntryMeta,
  change: (body: string) => string | null,
): Promise<PatchResult | null> {
  return patchFile(root, meta, change, (patched) => updateIndex(upsertEntryRecord(patched, meta.filename)));
}
