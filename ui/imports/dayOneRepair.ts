// Repairing the text of entries imported from Day One: each body cleaned of the export's escapes
// and of moment references that lead nowhere, and written back where that changes it.
import { ensureDir } from "../host/storage";
import { readEntryFile, writeEntryFile } from "../journal/entryFiles";
import { parseEntry, serializeEntry } from "../journal/entryFormat";
import { ENTRIES_DIR, makeEntryMeta, readIndex, type EntryMeta } from "../journal/journalIndex";
import { cleanDayOneText, isDayOneRecord, resolveMomentRefs } from "./dayOneFormat";
import { errorMessage, type ImportFlowContext } from "./flowContext";
import { throttle } from "./throttle";

function entrySegments(filename: string): [string, string] | null {
  const [year, name, ...rest] = String(filename).split("/");
  return year && name && rest.length === 0 ? [year, name] : null;
}

export async function repairDayOneText(context: ImportFlowContext): Promise<void> {
  const { root, busy, status } = context;
  busy(true);
  status("Repairing Day One entries…");
  try {
    await readIndex(root);
    await ensureDir(root, ENTRIES_DIR);
    const targets = context.index.filter(isDayOneRecord);
    const progress = throttle(status);
    const repaired = new Map<string, EntryMeta>();
    for (let i = 0; i < targets.length; i++) {
      progress(`Repairing… ${i + 1}/${targets.length}`);
      const meta = targets[i];
      try {
        const segments = entrySegments(meta.filename);
        if (!segments) continue;
        const parsed = parseEntry(await readEntryFile(root, meta.filename));
        const body = resolveMomentRefs(cleanDayOneText(parsed.body), new Map());
        if (body === parsed.body) continue;
        const entry = { ...parsed, body };
        await writeEntryFile(root, meta.filename, serializeEntry(entry));
        repaired.set(meta.id, makeEntryMeta(entry, meta.filename));
      } catch {
        // An entry that cannot be read or written is left as it is.
      }
    }
    // Only records still in the latest list are replaced: one deleted meanwhile stays deleted.
    await context.updateIndex((latest) => latest.map((meta) => repaired.get(meta.id) ?? meta));
    await context.reload();
    status(
      repaired.size > 0
        ? `Repaired ${repaired.size} entries. Delete and re-import to recover photos.`
        : "All entries already clean.",
    );
  } catch (error) {
    status(`Repair failed: ${errorMessage(error)}`);
  } finally {
    busy(false);
  }
}
