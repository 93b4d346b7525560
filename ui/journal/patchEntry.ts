// One read-modify-write of an entry outside the editor (a highlight from the reading view, a note
// from Reflect). The change is recorded as a one-step writing session of its own.
import { newId, nowLocalIso, parseEntry, serializeEntry } from "./entryFormat";
import { upsertMeta, writeIndex, type EntryMeta } from "./journalIndex";
import { ensureDir, readText, writeText, type DirHandle } from "../host/storage";
import { entryLocation, replayFileName, writeReplayFile } from "./replayFiles";
import { isReplayRecordingOn, ReplayRecorder } from "./replayRecorder";

export interface PatchResult {
  index: EntryMeta[];
  body: string;
}

export async function patchEntry(
  root: DirHandle,
  index: readonly EntryMeta[],
  meta: EntryMeta,
  change: (body: string) => string | null,
): Promise<PatchResult | null> {
  // A record without its year folder fails here with a message that names it.
  const { year } = entryLocation(meta.filename);
  const fileName = meta.filename.slice(year.length + 1);
  const folder = await ensureDir(root, "entries", year);
  const entry = parseEntry(await readText(folder, fileName));

  const body = change(entry.body);
  if (body === null || body === entry.body) return null;

  const patched = { ...entry, body, modified: nowLocalIso() };
  await writeText(folder, fileName, serializeEntry(patched));
  const newIndex = upsertMeta(index, patched, meta.filename);
  await writeIndex(root, newIndex);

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
