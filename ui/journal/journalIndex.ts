// The journal index, meta/index.json: one record per entry, loaded once, held by the root as the
// one list of records, changed by pure list operations and written back whole. The entry files
// stay the truth: the index can be rebuilt from them alone.
import {
  dirExists,
  ensureDir,
  isAddressableName,
  joinPath,
  listFiles,
  modificationTime,
  openDir,
  readText,
  scanMarkdown,
  shownName,
  writeText,
  type DirHandle,
} from "../host/storage";
import * as hostFs from "../host/hostFs";
import { keyedQueue } from "../host/keyedQueue";
import { indexHighlights } from "./highlights";
import {
  dateFromFilename,
  entryFilename,
  fileFrontMatterValue,
  markdownToPlain,
  newId,
  parseEntry,
  serializeEntry,
  toLocalIso,
  type Entry,
} from "./entryFormat";
import { ENTRIES_DIR, entryBaseName, NotEntryTextError, readEntryFile, writeEntryFile } from "./entryFiles";

export { ENTRIES_DIR };

export interface EntryMeta {
  id: string;
  filename: string;
  created: string;
  modified: string;
  source: string;
  preview: string;
  hasPhotos: boolean;
  highlights?: string[];
}

export interface IndexFile {
  version: number;
  metas: EntryMeta[];
}

export interface RebuildResult {
  metas: EntryMeta[];
  scanned: number;
  adopted: number;
  duplicates: number;
  /** Files whose names the storage backend cannot address (left out, and logged). */
  skipped: number;
}

export const META_DIR = "meta";
export const INDEX_FILE = "index.json";
export const INDEX_VERSION = 2;

const PREVIEW_MAX = 150;

export class IndexReadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "IndexReadError";
  }
}

// Records of the older bare-array form were written with escapes and addresses in their previews.
function cleanLegacyPreview(preview: string): string {
  return preview
    .replace(/\\([^\n])/g, "$1")
    .replace(/https?:\/\/\S+/g, "")
    .replace(/\s{2,}/g, " ")
    .trim();
}

function cleanLegacyRecord(record: EntryMeta): EntryMeta {
  const preview: unknown = record.preview;
  return typeof preview === "string" && preview !== ""
    ? { ...record, preview: cleanLegacyPreview(preview) }
    : { ...record };
}

function isRecord(value: unknown): value is EntryMeta {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export async function readIndex(root: DirHandle): Promise<EntryMeta[]> {
  const metaDir = await openDir(root, META_DIR);
  let text: string;
  try {
    text = await readText(metaDir, INDEX_FILE);
  } catch {
    const listed = await listFiles(metaDir, (name) => name === INDEX_FILE);
    if (listed.length === 0) return [];
    throw new IndexReadError("meta/index.json exists but could not be read");
  }
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    throw new IndexReadError("meta/index.json is not valid JSON");
  }
  // A record that is not an object would break every view that lists the journal; the index-error
  // screen, which offers the rebuild, is the better place to land.
  if (Array.isArray(data) && data.every(isRecord)) return data.map(cleanLegacyRecord);
  if (isRecord(data)) {
    const metas: unknown = (data as unknown as Partial<IndexFile>).metas;
    if (Array.isArray(metas) && metas.every(isRecord)) return metas;
  }
  throw new IndexReadError("meta/index.json has an unrecognised shape");
}

// The folder check before each write is itself a request to the host, and answers may come back
// in any order; without a queue an older list could land after a newer one and undo its changes.
const inIndexTurn = keyedQueue();

export function writeIndex(root: DirHandle, list: readonly EntryMeta[]): Promise<void> {
  const text = JSON.stringify({ version: INDEX_VERSION, metas: [...list] } satisfies IndexFile);
  return inIndexTurn(root.dir.path, async () => {
    const metaDir = await ensureDir(root, META_DIR);
    await writeText(metaDir, INDEX_FILE, text);
  });
}

function previewOf(body: string): string {
  const plain = markdownToPlain(body);
  return plain.length > PREVIEW_MAX ? `${plain.slice(0, PREVIEW_MAX)}…` : plain;
}

export function makeEntryMeta(entry: Entry, filename: string): EntryMeta {
  return {
    id: entry.id,
    filename,
    created: entry.created,
    modified: entry.modified,
    source: entry.source,
    preview: previewOf(entry.body),
    hasPhotos: entry.photos.length > 0,
    highlights: indexHighlights(entry.body),
  };
}

export function upsertMeta(
  list: readonly EntryMeta[],
  entry: Entry,
  filename: string,
): EntryMeta[] {
  const record = makeEntryMeta(entry, filename);
  const at = list.findIndex((meta) => meta.id === entry.id);
  if (at < 0) return [...list, record];
  const next = [...list];
  next[at] = record;
  return next;
}

export function removeMeta(list: readonly EntryMeta[], id: string): EntryMeta[] {
  return list.filter((meta) => meta.id !== id);
}

// An index filename is "<year>/<file name>" relative to entries/. The index is a file the user may
// edit or sync from elsewhere; a record naming anything else fails for that record, and the storage
// operations refuse any segment ("..", an empty one) that would lead outside the entries folder.
function entryFileSegments(filename: string): string[] {
  const segments = String(filename).split("/");
  if (segments.length !== 2) {
    throw new Error(`The index names an entry file outside the year folders: ${JSON.stringify(filename)}`);
  }
  return segments;
}

const FREE_NAME_ATTEMPTS = 64;

// The one way to name a new entry file. Names carry only the second they were made in and four
// random digits, so entries created in one burst (an inbox sweep, an import) can draw a name that
// is already taken; a new suffix is drawn until neither the file nor the entry's own folder exists,
// so no entry ever overwrites another. Every flow that creates an entry file must take its name
// from here, not from `entryFilename` alone: the Write view's fresh draft, the inbox sweep, the
// Markdown-folder import and the Day One import (which asks for its own suffix first). A flow that
// names several entries before writing any passes the names it has handed out as `taken`.
export async function freeEntryFilename(
  root: DirHandle,
  created: string | Date,
  options: { suffix?: string; taken?: ReadonlySet<string>; present?: ReadonlySet<string> } = {},
): Promise<string> {
  for (let attempt = 0; attempt < FREE_NAME_ATTEMPTS; attempt++) {
    const name = entryFilename(created, attempt === 0 ? options.suffix : undefined);
    if (options.taken?.has(name)) continue;
    // A caller naming many entries lists the year folders once ("<year>/<item>") instead.
    if (options.present) {
      const year = name.slice(0, 4);
      if (options.present.has(`${year}/${name}`) || options.present.has(`${year}/${entryBaseName(name)}`)) continue;
      return name;
    }
    const yearDir = await openDir(root, ENTRIES_DIR, name.slice(0, 4));
    if (await dirExists(yearDir, name)) continue;
    if (await dirExists(yearDir, entryBaseName(name))) continue;
    return name;
  }
  throw new Error(`No free entry file name for ${String(created)}`);
}

export async function backfillHighlights(
  root: DirHandle,
  list: readonly EntryMeta[],
): Promise<EntryMeta[] | null> {
  if (list.every((meta) => "highlights" in meta)) return null;
  const entriesDir = await ensureDir(root, ENTRIES_DIR);
  const next = [...list];
  for (let at = 0; at < next.length; at++) {
    const meta = next[at];
    if ("highlights" in meta) continue;
    let highlights: string[];
    try {
      const text = await readText(entriesDir, entryFileSegments(meta.filename));
      highlights = indexHighlights(parseEntry(text).body);
    } catch {
      highlights = [];
    }
    next[at] = { ...meta, highlights };
  }
  return next;
}

const YEAR_FILE_RE = /^\d{4}\/[^/]+\.md$/;

// Reading the entry files, one bridge call per file, is nearly all of a rebuild's time; the
// calls are answered on the host's worker pool, so this many are kept under way at once.
const READS_AT_ONCE = 64;
const YEAR_FOLDER_RE = /^\d{4}$/;

export interface RebuildOptions {
  /** How many entry files are read at a time; 1 reads them one after another as a scan does. */
  readsAtOnce?: number;
}

/** An entry file as the rebuild takes it: its text (perhaps still being read), its time on demand. */
interface EntryFileText {
  path: string;
  text: Promise<string>;
  modifiedAt(): Promise<number>;
}

interface EntryFiles {
  files: EntryFileText[];
  /** Ends the reads still to start, once the rebuild needs no more. */
  stop(): void;
}

/**
 * The Markdown files directly inside the year folders of `entries`, in the order a scan of the
 * folder meets them, read `readsAtOnce` at a time while the rebuild takes them in turn. A
 * modification time is read only for a file that asks for it (one to be adopted), so most files
 * cost one bridge call instead of two.
 */
async function readYearFiles(entriesDir: DirHandle, readsAtOnce: number): Promise<EntryFiles> {
  const wanted: { year: DirHandle; path: string; name: string }[] = [];
  for (const folder of await hostFs.readDir(entriesDir.dir.path)) {
    if (!folder.isDirectory || !YEAR_FOLDER_RE.test(folder.name)) continue;
    const year = await openDir(entriesDir, folder.name);
    for (const file of await hostFs.readDir(year.dir.path)) {
      if (file.isFile && file.name.endsWith(".md")) wanted.push({ year, path: `${folder.name}/${file.name}`, name: file.name });
    }
  }
  const reads = wanted.map(() => {
    let settle!: { resolve: (text: string) => void; reject: (error: unknown) => void };
    const text = new Promise<string>((resolve, reject) => (settle = { resolve, reject }));
    // A read that fails after the rebuild has already failed is not waited for by anyone.
    text.catch(() => undefined);
    return { text, ...settle };
  });
  let next = 0;
  const reader = async () => {
    while (next < wanted.length) {
      const at = next++;
      const { year, name } = wanted[at];
      try {
        // A name the backend refuses is left for the rebuild to skip and report, unread.
        reads[at].resolve(isAddressableName(name) ? await readText(year, name) : "");
      } catch (error) {
        // The rebuild fails with this read; the other readers stop taking files.
        next = wanted.length;
        reads[at].reject(error);
      }
    }
  };
  for (let i = 0; i < Math.min(Math.max(1, readsAtOnce), wanted.length); i++) void reader();
  return {
    files: wanted.map(({ year, path, name }, at) => ({
      path,
      text: reads[at].text,
      modifiedAt: () => modificationTime(joinPath(year.dir.path, name)),
    })),
    stop: () => {
      next = wanted.length;
    },
  };
}

/** Every Markdown file under `entries` read one after another, as the storage backend's scan does. */
async function scanEntryFiles(entriesDir: DirHandle): Promise<EntryFiles> {
  const files = (await scanMarkdown(entriesDir)).map((file) => ({
    path: file.path,
    text: Promise.resolve(file.text),
    modifiedAt: async () => file.lastModified,
  }));
  return { files, stop: () => undefined };
}

export async function rebuildIndexFromFiles(root: DirHandle, options: RebuildOptions = {}): Promise<RebuildResult> {
  const result: RebuildResult = { metas: [], scanned: 0, adopted: 0, duplicates: 0, skipped: 0 };
  if (!(await dirExists(root, ENTRIES_DIR))) return result;
  const entriesDir = await openDir(root, ENTRIES_DIR);
  const readsAtOnce = options.readsAtOnce ?? READS_AT_ONCE;
  const { files, stop } = readsAtOnce <= 1 ? await scanEntryFiles(entriesDir) : await readYearFiles(entriesDir, readsAtOnce);
  try {
    await takeEntryFiles(files, root, result);
  } finally {
    stop();
  }
  return result;
}

/**
 * The file's own text by the entry files' one rule, for an adoption that writes it back; null for
 * a file that is not UTF-8 text, which is listed as it stands but never rewritten.
 */
async function textToAdopt(root: DirHandle, path: string): Promise<string | null> {
  try {
    return await readEntryFile(root, path);
  } catch (error) {
    if (!(error instanceof NotEntryTextError)) throw error;
    console.warn(`[index] left ${shownName(path)} as it is: ${error.message}`);
    return null;
  }
}

async function takeEntryFiles(files: EntryFileText[], root: DirHandle, result: RebuildResult): Promise<void> {
  const byId = new Map<string, EntryMeta>();
  for (const file of files) {
    if (!YEAR_FILE_RE.test(file.path)) continue;
    const name = file.path.split("/")[1];
    // A name that is legal on disk but that the backend refuses (a "\\" in it) could be neither
    // rewritten nor opened from the index; it stays out of the journal rather than failing it.
    if (!isAddressableName(name)) {
      result.skipped++;
      console.warn(`[index] skipped ${JSON.stringify(file.path)}: the journal cannot address this file name`);
      continue;
    }
    result.scanned++;
    const text = await file.text;
    let entry = parseEntry(text);
    // An empty id is as good as none: left in place, every such file would count as one entry
    // and all but one would drop out of the journal.
    const own = fileFrontMatterValue(text, "id") ? null : await textToAdopt(root, file.path);
    if (own !== null) {
      entry = parseEntry(own);
      const modifiedAt = toLocalIso(new Date(await file.modifiedAt()));
      if (entry.id === "") entry.id = newId();
      if (fileFrontMatterValue(own, "created") === undefined) {
        entry.created = dateFromFilename(name) ?? modifiedAt;
      }
      entry.modified = modifiedAt;
      await writeEntryFile(root, file.path, serializeEntry(entry));
      result.adopted++;
    }
    const record = makeEntryMeta(entry, file.path);
    const held = byId.get(entry.id);
    if (held) {
      result.duplicates++;
      // Replacing a key's value keeps its place in the map, so the later copy takes the first's.
      if (record.modified > held.modified) byId.set(entry.id, record);
    } else {
      byId.set(entry.id, record);
    }
  }
  result.metas = [...byId.values()].sort((x, y) => x.created.localeCompare(y.created));
}
