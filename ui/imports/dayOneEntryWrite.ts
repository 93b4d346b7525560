// The new entries of a Day One import written out in small batches, their moment references
// pointing at the media copied for them, and the index told in long strides so that an import of
// thousands neither rewrites the index per entry nor leaves it behind for long.
import { writeText } from "../host/storage";
import { serializeEntry } from "../journal/entryFormat";
import { makeEntryMeta, type EntryMeta } from "../journal/journalIndex";
import { resolveMomentRefs } from "./dayOneFormat";
import type { ImportFolders } from "./dayOneFolders";
import type { NewEntry } from "./dayOneNewEntries";
import { withRecords, type ImportFlowContext } from "./flowContext";

export const ENTRY_WRITE_BATCH = 8;
export const INDEX_WRITE_INTERVAL = 500;

/** Writes the entries; answers how many failed to write. */
export async function writeNewEntries(
  context: ImportFlowContext,
  all: readonly NewEntry[],
  folders: ImportFolders,
  progress: (text: string) => void,
): Promise<number> {
  const written: EntryMeta[] = [];
  let sinceIndexWrite = 0;
  let failedEntries = 0;
  for (let at = 0; at < all.length; at += ENTRY_WRITE_BATCH) {
    const batch = all.slice(at, at + ENTRY_WRITE_BATCH);
    await Promise.all(
      batch.map(async ({ converted: c, media, frames, refs }) => {
        try {
          const entry = {
            ...c.entry,
            photos: [...media].sort(),
            body: resolveMomentRefs(c.entry.body, refs),
            ...(frames.length > 0 && { video_frames: [...frames].sort() }),
          };
          await writeText(await folders.yearFolder(c.year), c.filename, serializeEntry(entry));
          written.push(makeEntryMeta(entry, `${c.year}/${c.filename}`));
          sinceIndexWrite++;
        } catch {
          failedEntries++;
        }
      }),
    );
    progress(`Writing entries… ${Math.min(at + batch.length, all.length)}/${all.length}`);
    if (sinceIndexWrite >= INDEX_WRITE_INTERVAL) {
      await context.updateIndex(withRecords(written));
      sinceIndexWrite = 0;
    }
  }
  await context.updateIndex(withRecords(written));
  return failedEntries;
}
