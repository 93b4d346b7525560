// Importing a folder of Markdown files as entries, and deleting the entries made that way.
import { pickImportFolder } from "../host/folders";
import { ensureDir, openDir, removeDir, removeFile, scanMarkdown, writeText, type DirHandle } from "../host/storage";
import { serializeEntry, newId, type Entry } from "../journal/entryFormat";
import { entryBaseName } from "../journal/photos";
import { ENTRIES_DIR, freeEntryFilename, makeEntryMeta, readIndex, type EntryMeta } from "../journal/journalIndex";
import { frontMatterDate, stripFrontMatter } from "./captureDates";
import { errorMessage, withRecords, type ArmedFlag, type ImportFlowContext } from "./flowContext";
import { tidyInterruptedWork } from "./interruptedWork";
import { throttle } from "./throttle";

export const MARKDOWN_SOURCE = "markdown-import";
export const MARKDOWN_DELETE_ARM_MS = 4000;

export function isMarkdownRecord(meta: EntryMeta): boolean {
  return meta.source === MARKDOWN_SOURCE;
}

export async function importMarkdownFolder(context: ImportFlowContext): Promise<void> {
  let folder: DirHandle | null;
  try {
    folder = await pickImportFolder();
  } catch {
    return;
  }
  if (!folder) return;
  const { root, busy, status } = context;
  busy(true);
  status("Scanning for markdown files…");
  try {
    const files = await scanMarkdown(folder);
    if (files.length === 0) {
      status("No .md files found in the selected folder.");
      return;
    }
    const n = files.length;
    status(`Found ${n} files. Reading…`);
    await tidyInterruptedWork(root);
    const known = await readIndex(root);
    const previews = new Set(known.map((meta) => meta.preview));
    const entriesDir = await ensureDir(root, ENTRIES_DIR);
    const importedAt = new Date().toISOString();
    const progress = throttle(status);
    const records: EntryMeta[] = [];
    const taken = new Set<string>();
    let imported = 0;
    let skipped = 0;
    let failed = 0;
    for (let i = 0; i < n; i++) {
      progress(`Importing ${i + 1}/${n}…`);
      const file = files[i];
      try {
        const body = stripFrontMatter(file.text);
        if (body === "") {
          skipped++;
          continue;
        }
        const date = frontMatterDate(file.text);
        const created = date ?? new Date(file.lastModified).toISOString();
        const entry: Entry = {
          id: newId(),
          created,
          modified: date ? created : importedAt,
          source: MARKDOWN_SOURCE,
          photos: [],
          body,
        };
        const key = makeEntryMeta(entry, "").preview;
        if (previews.has(key)) {
          skipped++;
          continue;
        }
        const name = await freeEntryFilename(root, created, { taken });
        taken.add(name);
        const year = name.slice(0, 4);
        await writeText(await ensureDir(entriesDir, year), name, serializeEntry(entry));
        records.push(makeEntryMeta(entry, `${year}/${name}`));
        previews.add(key);
        imported++;
      } catch {
        failed++;
      }
    }
    await context.updateIndex(withRecords(records));
    await context.reload();
    let summary = `Done — ${imported} entries imported`;
    if (skipped > 0) summary += `, ${skipped} skipped`;
    if (failed > 0) summary += `, ${failed} failed`;
    status(`${summary}.`);
  } catch (error) {
    status(`Import failed: ${errorMessage(error)}`);
  } finally {
    busy(false);
  }
}

// One disarm timer per confirmation switch: a click that arms again starts a fresh 4 s, and an
// older timer must not cut it short.
const disarmTimers = new WeakMap<ArmedFlag["set"], ReturnType<typeof setTimeout>>();

/** Cancels a pending disarm, for a page that is going away. */
export function clearDisarmTimer(armed: ArmedFlag): void {
  const timer = disarmTimers.get(armed.set);
  if (timer !== undefined) clearTimeout(timer);
  disarmTimers.delete(armed.set);
}

/** Removes an entry's file and its folder (photos, replays); both only tidy up and never fail. */
export async function removeEntryFiles(root: DirHandle, filename: string): Promise<void> {
  const [year, name] = filename.split("/");
  if (!year || !name) return;
  const yearDir = await openDir(root, ENTRIES_DIR, year).catch(() => null);
  if (!yearDir) return;
  await removeFile(yearDir, name);
  await removeDir(yearDir, entryBaseName(name));
}

export async function deleteMarkdownEntries(context: ImportFlowContext): Promise<void> {
  const armed = context.armed;
  if (!armed) throw new Error("The markdown delete needs its confirmation switch");
  clearDisarmTimer(armed);
  if (!armed.value) {
    armed.set(true);
    disarmTimers.set(
      armed.set,
      setTimeout(() => {
        disarmTimers.delete(armed.set);
        armed.set(false);
      }, MARKDOWN_DELETE_ARM_MS),
    );
    return;
  }
  armed.set(false);
  const { root, busy, status } = context;
  busy(true);
  status("Deleting markdown imports…");
  try {
    const doomed = context.index.filter(isMarkdownRecord);
    for (const meta of doomed) await removeEntryFiles(root, meta.filename);
    await context.updateIndex((latest) => latest.filter((meta) => !isMarkdownRecord(meta)));
    await context.reload();
    status(`Deleted ${doomed.length} markdown entries.`);
  } catch (error) {
    status(`Delete failed: ${errorMessage(error)}`);
  } finally {
    busy(false);
  }
}
