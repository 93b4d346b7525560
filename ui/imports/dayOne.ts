// The Settings page's Day One flows: importing an export archive, repairing the text of imported
// entries, and deleting them all.
import * as hostFs from "../host/hostFs";
import { desktopHandle, ensureDir, joinPath, readText, writeAtomically, writeBlob, writeText, type DirHandle } from "../host/storage";
import { parseEntry, serializeEntry } from "../journal/entryFormat";
import { heicToJpeg } from "../journal/heicConversion";
import { ENTRIES_DIR, freeEntryFilename, makeEntryMeta, readIndex, type EntryMeta } from "../journal/journalIndex";
import { entryBaseName } from "../journal/photos";
import {
  cleanDayOneText,
  convertDayOneEntry,
  dayOneSuffix,
  isDayOneRecord,
  normaliseMomentId,
  parseDayOneExport,
  resolveMomentRefs,
  type ConvertedDayOneEntry,
  type DayOneEntry,
} from "./dayOneFormat";
import { buildPhotoTargets, buildVideoTargets, countDayOneMedia, sniffImage } from "./dayOneMedia";
import { errorMessage, withRecords, type ImportFlowContext } from "./flowContext";
import { recordUnfinishedImport, tidyInterruptedWork, tidyUnfinishedImport } from "./interruptedWork";
import { removeEntryFiles } from "./markdownImport";
import { throttle } from "./throttle";
import { videoFirstFrame } from "./videoFrame";
import { extractZipJson, importZipMedia } from "./zipReader";

export { isDayOneRecord } from "./dayOneFormat";

export const ENTRY_WRITE_BATCH = 8;
export const INDEX_WRITE_INTERVAL = 500;
export const DAYONE_JPEG_QUALITY = 0.85;

/** The decoders an import uses; tests put stand-ins where the page's engine is needed. */
export interface DayOneMediaTools {
  heicToJpeg: (blob: Blob, quality: number) => Promise<Blob>;
  videoFirstFrame: (bytes: Uint8Array, mimeType: string) => Promise<Blob | null>;
}

const pageTools: DayOneMediaTools = { heicToJpeg, videoFirstFrame };

function photoName(number: number, ext: string): string {
  return `photo_${String(number).padStart(3, "0")}.${ext}`;
}

interface NewEntry {
  converted: ConvertedDayOneEntry;
  media: string[];
  frames: string[];
  refs: Map<string, string>;
}

function summaryText(parts: {
  written: number;
  photos: number;
  frames: number;
  dayOnePhotos: number;
  dayOneVideos: number;
  existing: number;
  failedEntries: number;
  failedPhotos: number;
  failedFrames: number;
}): string {
  const summary = [`${parts.written} entries`];
  if (parts.photos > 0) summary.push(`${parts.photos}/${parts.dayOnePhotos} photos`);
  if (parts.frames > 0) summary.push(`${parts.frames}/${parts.dayOneVideos} video frames`);
  if (parts.existing > 0) summary.push(`${parts.existing} already existed`);
  const warnings: string[] = [];
  const failed: string[] = [];
  if (parts.failedEntries > 0) failed.push(`${parts.failedEntries} entries`);
  if (parts.failedPhotos > 0) failed.push(`${parts.failedPhotos} photos`);
  if (parts.failedFrames > 0) failed.push(`${parts.failedFrames} video frames`);
  if (failed.length > 0) warnings.push(`${failed.join(" and ")} failed to write.`);
  if (parts.dayOnePhotos > 0 && parts.photos === 0) {
    warnings.push(
      'No photos could be matched. This usually means the export used reduced photo quality. Re-export from Day One with photo size set to "Original".',
    );
  } else if (parts.dayOnePhotos > 0 && parts.photos < parts.dayOnePhotos / 2) {
    warnings.push(
      `${parts.dayOnePhotos - parts.photos} photos could not be matched — the export may have used reduced quality. Re-export with photo size set to "Original" for best results.`,
    );
  }
  const head = `Done — ${summary.join(", ")}.`;
  return warnings.length > 0 ? `${head}\n\n${warnings.join("\n\n")}` : `${head} Reload to see your reflection.`;
}

/** What the year folders hold, as "<year>/<item>", each folder listed once. */
async function yearFolderItems(entriesDir: DirHandle, years: readonly string[]): Promise<Set<string>> {
  const present = new Set<string>();
  for (const year of new Set(years)) {
    let items: hostFs.HostDirEntry[];
    try {
      items = await hostFs.readDir(joinPath(entriesDir.dir.path, year));
    } catch {
      continue;
    }
    for (const item of items) present.add(`${year}/${item.name}`);
  }
  return present;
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

// The member's bytes as they stand, written before the next member is read over them.
function writeBytes(folder: DirHandle, name: string, bytes: Uint8Array): Promise<void> {
  return writeAtomically(joinPath(folder.dir.path, name), (temporaryPath) => hostFs.writeFile(temporaryPath, bytes));
}

export async function importDayOneExport(
  context: ImportFlowContext,
  file: Blob,
  tools: DayOneMediaTools = pageTools,
): Promise<void> {
  const { root, busy, status } = context;
  busy(true);
  status("Reading zip…");
  try {
    const texts = await extractZipJson(file, status);
    const withText: DayOneEntry[] = [];
    for (const text of texts) {
      let entries: DayOneEntry[];
      try {
        entries = parseDayOneExport(text);
      } catch {
        continue;
      }
      for (const e of entries) if (typeof e.text === "string" && e.text.trim() !== "") withText.push(e);
    }
    if (withText.length === 0) {
      status("No entries with text found in this export.");
      return;
    }
    const converted: Array<{ source: DayOneEntry; converted: ConvertedDayOneEntry }> = [];
    for (const e of withText) {
      const result = convertDayOneEntry(e);
      if (result) converted.push({ source: e, converted: result });
    }
    // Before any name is chosen: a folder left by a killed import would push its entry to another.
    await tidyInterruptedWork(root);
    const known = await readIndex(root);
    const knownIds = new Set(known.map((meta) => meta.id));
    const fresh = new Map<string, { source: DayOneEntry; converted: ConvertedDayOneEntry }>();
    let existing = 0;
    for (const item of converted) {
      // The same entry in two documents of one export is one entry.
      if (knownIds.has(item.converted.entry.id)) existing++;
      else if (!fresh.has(item.converted.entry.id)) fresh.set(item.converted.entry.id, item);
    }
    if (fresh.size === 0) {
      status(`All ${existing} entries already imported.`);
      return;
    }
    const n = fresh.size;
    status(`Found ${n} new entries…`);
    const entriesDir = await ensureDir(root, ENTRIES_DIR);
    const progress = throttle(status);

    // Names are settled before any media is written, since the media folder is named after the
    // entry file; a name already used by another entry gets a fresh suffix.
    const byUuid = new Map<string, NewEntry>();
    const taken = new Set<string>();
    const present = await yearFolderItems(entriesDir, [...fresh.values()].map((item) => item.converted.year));
    for (const { source, converted: c } of fresh.values()) {
      const filename = await freeEntryFilename(root, c.entry.created, { suffix: dayOneSuffix(source.uuid), taken, present });
      taken.add(filename);
      const named = { ...c, filename, year: filename.slice(0, 4) };
      byUuid.set(source.uuid, { converted: named, media: [], frames: [], refs: new Map() });
    }
    const sources = [...fresh.values()].map((item) => item.source);
    // Until the entry files are written, a killed import leaves folders of photos that no entry
    // names; the record lets the next start or import remove them.
    await recordUnfinishedImport(
      root,
      [...byUuid.values()].map((entry) => `${entry.converted.year}/${entryBaseName(entry.converted.filename)}`),
    );
    const yearFolders = new Map<string, Promise<DirHandle>>();
    const yearFolder = (year: string) => {
      let pending = yearFolders.get(year);
      if (!pending) {
        pending = ensureDir(entriesDir, year);
        // A failed creation is tried again for the next file of that year.
        pending.catch(() => yearFolders.delete(year));
        yearFolders.set(year, pending);
      }
      return pending;
    };
    const folders = new Map<NewEntry, Promise<DirHandle>>();
    const folderOf = (entry: NewEntry): Promise<DirHandle> => {
      let folder = folders.get(entry);
      if (!folder) {
        folder = mediaFolder(yearFolder(entry.converted.year), entryBaseName(entry.converted.filename));
        // A failed creation is tried again for the entry's next file.
        folder.catch(() => folders.delete(entry));
        folders.set(entry, folder);
      }
      return folder;
    };

    // A target that failed from one member may still be copied from another of its names.
    const copied = new Set<object>();
    const failedCopies = new Set<object>();
    const photoTargets = buildPhotoTargets(sources);
    if (photoTargets.size > 0) {
      await importZipMedia(
        file,
        photoTargets,
        async (targets, bytes) => {
          for (const target of targets) {
            if (copied.has(target)) continue;
            const entry = byUuid.get(target.entryUuid);
            if (!entry) continue;
            try {
              // The member's own bytes decide: an export may call a HEIC file a JPEG, or the
              // other way round.
              const kind = sniffImage(bytes) ?? (target.isHeic ? "heic" : null);
              if (!kind) throw new Error("not an image this journal can show");
              const image =
                kind === "heic"
                  ? new Uint8Array(
                      await (await tools.heicToJpeg(new Blob([bytes as Uint8Array<ArrayBuffer>]), DAYONE_JPEG_QUALITY)).arrayBuffer(),
                    )
                  : bytes;
              const name = photoName(target.photoIndex, kind === "heic" ? "jpg" : kind);
              await writeBytes(await folderOf(entry), name, image);
              copied.add(target);
              if (!entry.media.includes(name)) entry.media.push(name);
              entry.refs.set(normaliseMomentId(target.identifier), name);
            } catch {
              failedCopies.add(target);
            }
          }
        },
        progress,
        "photos",
      );
    }

    const failedPhotos = [...failedCopies].filter((target) => !copied.has(target)).length;

    const framed = new Set<object>();
    const failedFrameTargets = new Set<object>();
    const videoTargets = buildVideoTargets(sources);
    if (videoTargets.size > 0) {
      await importZipMedia(
        file,
        videoTargets,
        async (targets, bytes) => {
          const waiting = targets.filter((target) => !framed.has(target) && byUuid.has(target.entryUuid));
          if (waiting.length === 0) return;
          let frame: Blob | null = null;
          try {
            frame = await tools.videoFirstFrame(bytes, waiting[0].mimeType);
          } catch {
            frame = null;
          }
          for (const target of waiting) {
            const entry = byUuid.get(target.entryUuid)!;
            if (!frame) {
              failedFrameTargets.add(target);
              continue;
            }
            try {
              let number = entry.media.length + 1;
              while (entry.media.includes(photoName(number, "jpg"))) number++;
              const name = photoName(number, "jpg");
              await writeBlob(await folderOf(entry), name, frame);
              entry.media.push(name);
              entry.frames.push(name);
              entry.refs.set(normaliseMomentId(target.identifier), name);
              framed.add(target);
            } catch {
              failedFrameTargets.add(target);
            }
          }
        },
        progress,
        "video frames",
      );
    }

    const failedFrames = [...failedFrameTargets].filter((target) => !framed.has(target)).length;

    status(`Writing ${n} entries…`);
    const written: EntryMeta[] = [];
    let sinceIndexWrite = 0;
    let failedEntries = 0;
    const all = [...byUuid.values()];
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
            await writeText(await yearFolder(c.year), c.filename, serializeEntry(entry));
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
    // The media of an entry that failed to write go with the record.
    await tidyUnfinishedImport(root);
    await context.reload();

    const frames = all.reduce((sum, entry) => sum + entry.frames.length, 0);
    const photos = all.reduce((sum, entry) => sum + entry.media.length, 0) - frames;
    const counts = countDayOneMedia(sources);
    status(
      summaryText({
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
    status(`Import failed: ${errorMessage(error)}`);
  } finally {
    busy(false);
  }
}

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
    const entriesDir = await ensureDir(root, ENTRIES_DIR);
    const targets = context.index.filter(isDayOneRecord);
    const progress = throttle(status);
    const repaired = new Map<string, EntryMeta>();
    for (let i = 0; i < targets.length; i++) {
      progress(`Repairing… ${i + 1}/${targets.length}`);
      const meta = targets[i];
      try {
        const segments = entrySegments(meta.filename);
        if (!segments) continue;
        const parsed = parseEntry(await readText(entriesDir, segments));
        const body = resolveMomentRefs(cleanDayOneText(parsed.body), new Map());
        if (body === parsed.body) continue;
        const entry = { ...parsed, body };
        await writeText(await ensureDir(entriesDir, segments[0]), segments[1], serializeEntry(entry));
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

export async function deleteDayOneEntries(context: ImportFlowContext): Promise<void> {
  const armed = context.armed;
  if (!armed) throw new Error("The Day One delete needs its confirmation switch");
  if (!armed.value) {
    armed.set(true);
    return;
  }
  armed.set(false);
  const { root, busy, status } = context;
  const doomed = context.index.filter(isDayOneRecord);
  busy(true);
  status(`Deleting ${doomed.length} Day One entries…`);
  try {
    for (const meta of doomed) await removeEntryFiles(root, meta.filename);
    const ids = new Set(doomed.map((meta) => meta.id));
    // Applied to the latest list: records saved or imported since the page read its list stay.
    await context.updateIndex((latest) => latest.filter((meta) => !ids.has(meta.id)));
    await context.reload();
    status(`Deleted ${doomed.length} entries.`);
  } catch (error) {
    status(`Delete failed: ${errorMessage(error)}`);
  } finally {
    busy(false);
  }
}
