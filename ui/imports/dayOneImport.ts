// Importing a Day One export archive: its entries read and converted, the new ones named, their
// photos and video frames copied, the entries written and the index told, with a summary at the
// end. A folder list written first lets a later start remove what a killed import left behind.
import { ensureDir } from "../host/storage";
import { ENTRIES_DIR } from "../journal/journalIndex";
import { entryBaseName } from "../journal/photos";
import { writeNewEntries } from "./dayOneEntryWrite";
import { importFolders } from "./dayOneFolders";
import { countDayOneMedia } from "./dayOneMedia";
import { copyPhotos, copyVideoFrames, pageTools, type DayOneMediaTools } from "./dayOneMediaCopy";
import { convertEntries, freshEntries, nameNewEntries, readEntriesWithText } from "./dayOneNewEntries";
import { dayOneSummaryText } from "./dayOneSummary";
import { errorMessage, type ImportFlowContext } from "./flowContext";
import { recordUnfinishedImport, tidyFailedImport, tidyInterruptedWork, tidyUnfinishedImport } from "./interruptedWork";
import { throttle } from "./throttle";

export async function importDayOneExport(
  context: ImportFlowContext,
  file: Blob,
  tools: DayOneMediaTools = pageTools,
): Promise<void> {
  const { root, busy, status } = context;
  busy(true);
  status("Reading zip…");
  // The entry files ("<year>/<file name>") named once the record is written: a failure from there
  // on tidies what the import wrote for them before it reports.
  let recorded: string[] | null = null;
  try {
    const withText = await readEntriesWithText(file, status);
    if (withText.length === 0) {
      status("No entries with text found in this export.");
      return;
    }
    const converted = convertEntries(withText);
    // Before any name is chosen: a folder left by a killed import would push its entry to another.
    await tidyInterruptedWork(root);
    const { fresh, existing } = await freshEntries(root, converted);
    if (fresh.size === 0) {
      status(`All ${existing} entries already imported.`);
      return;
    }
    const n = fresh.size;
    status(`Found ${n} new entries…`);
    const entriesDir = await ensureDir(root, ENTRIES_DIR);
    const progress = throttle(status);

    const byUuid = await nameNewEntries(root, entriesDir, fresh);
    const sources = [...fresh.values()].map((item) => item.source);
    // Until the entry files are written, a killed import leaves folders of photos that no entry
    // names; the record lets the next start or import remove them.
    const named = [...byUuid.values()].map((entry) => `${entry.converted.year}/${entry.converted.filename}`);
    await recordUnfinishedImport(
      root,
      [...byUuid.values()].map((entry) => `${entry.converted.year}/${entryBaseName(entry.converted.filename)}`),
    );
    recorded = named;
    const folders = importFolders(entriesDir);
    const copy = { file, sources, byUuid, folders, tools, progress };
    const failedPhotos = await copyPhotos(copy);
    const failedFrames = await copyVideoFrames(copy);

    status(`Writing ${n} entries…`);
    const all = [...byUuid.values()];
    const failedEntries = await writeNewEntries(context, all, folders, progress);
    // The media of an entry that failed to write go with the record.
    await tidyUnfinishedImport(root);
    await context.reload();

    const frames = all.reduce((sum, entry) => sum + entry.frames.length, 0);
    const photos = all.reduce((sum, entry) => sum + entry.media.length, 0) - frames;
    const counts = countDayOneMedia(sources);
    status(
      dayOneSummaryText({
        written: n - failedEntries,
        photos,
        frames,
        dayOnePhotos: counts.photos,
        dayOneVideos: counts.videos,
        existing,
        failedEntries,
        failedPhotos,
        failedFrames,
      }),
    );
  } catch (error) {
    // Only a killed import leaves its record for the next start; one that fails here tidies now.
    if (recorded) await tidyFailedImport(root, recorded);
    status(`Import failed: ${errorMessage(error)}`);
  } finally {
    busy(false);
  }
}
