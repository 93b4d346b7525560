// The journal folder as the interface sees it: folder handles, the path convention, atomic writes,
// which failures reach the caller and which are swallowed, and the Markdown walk.
//
// Names and paths: a `name` is one file name, or a list of segments whose last one is the file
// ("2024", "2024-05-01_101500_ab12.md"), which is how an index filename relative to entries/ is
// passed. Folder `segments` may likewise be given one by one or as lists. Every segment is one
// name: ".", "..", and anything holding "/" or "\" is refused, so a crafted name in a journal file
// can never reach outside the folder it is meant for.
import { errorText } from "./errorText";
import * as hostFs from "./hostFs";
import { keyedQueue } from "./keyedQueue";

export interface DesktopDir {
  path: string;
}

export interface DirHandle {
  kind: "desktop";
  dir: DesktopDir;
}

export const PATH_SEPARATOR = "/";
export const TMP_SUFFIX = ".nimbrel-tmp";

export interface ScannedMarkdownFile {
  path: string;
  text: string;
  lastModified: number;
}

type Name = string | readonly string[];
type Segments = Array<string | readonly string[]>;

export function joinPath(base: string, ...segments: string[]): string {
  let path = base;
  for (const segment of segments) {
    if (segment === "") continue;
    path = path.endsWith(PATH_SEPARATOR) ? path + segment : path + PATH_SEPARATOR + segment;
  }
  return path;
}

const HOME_PREFIX = /^\/(?:Users|home)\/[^/]+(?=\/|$)/;

export function abbreviateHome(path: string): string {
  return path.replace(HOME_PREFIX, "~");
}

export function folderDisplayName(handle: DirHandle): string {
  return abbreviateHome(handle.dir.path);
}

export function desktopHandle(path: string): DirHandle {
  return { kind: "desktop", dir: { path } };
}

/** Whether the backend addresses a file or folder of this name (it refuses the others). */
export function isAddressableName(segment: string): boolean {
  return !(
    segment === "" ||
    segment === "." ||
    segment === ".." ||
    segment.includes("/") ||
    segment.includes("\\") ||
    segment.includes("\u0000")
  );
}

const SHOWN_NAME_MAX = 80;

/**
 * A name or path as messages and console lines show it: quoted, and cut short when long, since
 * a name from an outside file may run to any length.
 */
export function shownName(name: string): string {
  const quoted = JSON.stringify(name.length > SHOWN_NAME_MAX ? name.slice(0, SHOWN_NAME_MAX) : name);
  return name.length > SHOWN_NAME_MAX ? `${quoted.slice(0, -1)}…" (${name.length} characters)` : quoted;
}

function checkSegment(segment: string): void {
  if (!isAddressableName(segment)) throw new Error(`Refused file or folder name ${shownName(segment)}`);
}

function folderPath(handle: DirHandle, segments: Segments): string {
  const flat = segments.flat();
  // An empty folder segment adds nothing to the path, so it is harmless and allowed.
  for (const segment of flat) if (segment !== "") checkSegment(segment);
  return joinPath(handle.dir.path, ...flat);
}

function targetPath(handle: DirHandle, name: Name): string {
  const parts = typeof name === "string" ? [name] : [...name];
  if (parts.length === 0) throw new Error("Refused an empty file name");
  parts.forEach(checkSegment);
  return joinPath(handle.dir.path, ...parts);
}

// Writes of one target share its temporary name, and the host runs requests in parallel, so a
// second write of the same path waits until the first has renamed (or failed).
const inWriteTurn = keyedQueue();

export function writeAtomically(
  path: string,
  write: (temporaryPath: string) => Promise<void> | void,
): Promise<void> {
  return inWriteTurn(path, () => replaceThroughTemporary(path, write));
}

async function replaceThroughTemporary(
  path: string,
  write: (temporaryPath: string) => Promise<void> | void,
): Promise<void> {
  const temporaryPath = path + TMP_SUFFIX;
  try {
    await write(temporaryPath);
    await hostFs.rename(temporaryPath, path);
  } catch (error) {
    await hostFs.remove(temporaryPath, false).catch(() => undefined);
    throw error;
  }
}

/**
 * The folder `segments` below `handle`, made where it is missing. `handle`'s own folder is never
 * made: when it is gone (a journal moved or renamed while a write was under way, a drive
 * disconnected), making it anew would start an empty journal at the old path, and the writes
 * meant for the real one would land there.
 */
export async function ensureDir(handle: DirHandle, ...segments: Segments): Promise<DirHandle> {
  const path = folderPath(handle, segments);
  if (!(await hostFs.exists(path))) {
    if (!(await hostFs.exists(handle.dir.path))) throw new Error(`The folder ${handle.dir.path} can’t be found`);
    await hostFs.mkdir(path, true);
  }
  return desktopHandle(path);
}

/**
 * Fails when the host refuses the folder's path outright (a path longer than the system allows,
 * a NUL byte in it), which no later request could get past either. A folder that merely does not
 * exist passes: it opens as an empty journal.
 */
export async function checkFolderPath(handle: DirHandle): Promise<void> {
  try {
    await hostFs.exists(handle.dir.path);
  } catch (error) {
    const reason = errorText(error);
    throw new Error(`The folder ${shownName(handle.dir.path)} can’t be opened: ${reason.slice(0, 300)}`);
  }
}

export async function openDir(handle: DirHandle, ...segments: Segments): Promise<DirHandle> {
  return desktopHandle(folderPath(handle, segments));
}

export async function writeText(handle: DirHandle, name: Name, text: string): Promise<void> {
  const path = targetPath(handle, name);
  // Encoding as UTF-8 turns unpaired surrogates into U+FFFD.
  const bytes = new TextEncoder().encode(text);
  await writeAtomically(path, (temporaryPath) => hostFs.writeTextFile(temporaryPath, bytes));
}

function decodeText(bytes: Uint8Array): string {
  // Invalid sequences become U+FFFD and a leading byte-order mark is dropped.
  return new TextDecoder("utf-8").decode(bytes);
}

export async function readText(handle: DirHandle, name: Name): Promise<string> {
  return decodeText(await hostFs.readTextFile(targetPath(handle, name)));
}

export async function removeFile(handle: DirHandle, name: Name): Promise<void> {
  // Removing only tidies up; a leftover file harms nothing.
  await deleteFile(handle, name).catch(() => undefined);
}

/**
 * Removes the file at handle/name for a caller that tells the user it is gone: a file that is not
 * there counts as removed, and any other failure rejects with the host's text.
 */
export async function deleteFile(handle: DirHandle, name: Name): Promise<void> {
  await hostFs.removeIfPresent(targetPath(handle, name), false);
}

export async function writeBlob(handle: DirHandle, name: Name, blob: Blob): Promise<void> {
  const path = targetPath(handle, name);
  const bytes = new Uint8Array(await blob.arrayBuffer());
  await writeAtomically(path, (temporaryPath) => hostFs.writeFile(temporaryPath, bytes));
}

export async function readBlob(handle: DirHandle, name: Name): Promise<Blob> {
  const bytes = await hostFs.readFile(targetPath(handle, name));
  return new Blob([bytes as Uint8Array<ArrayBuffer>]);
}

export async function removeDir(handle: DirHandle, name: Name): Promise<void> {
  // Removing only tidies up; a leftover folder harms nothing.
  await deleteDir(handle, name).catch(() => undefined);
}

/** As `deleteFile`, for a folder and everything below it. */
export async function deleteDir(handle: DirHandle, name: Name): Promise<void> {
  await hostFs.removeIfPresent(targetPath(handle, name), true);
}

// The desktop host grants every path, so there is never anything to ask.
export async function requestPermission(_handle: DirHandle): Promise<"granted"> {
  return "granted";
}

export async function listFiles(
  handle: DirHandle,
  accept?: (name: string) => boolean,
): Promise<string[]> {
  try {
    const entries = await hostFs.readDir(handle.dir.path);
    return entries
      .filter((entry) => entry.isFile && entry.name !== "" && (!accept || accept(entry.name)))
      .map((entry) => entry.name);
  } catch {
    return [];
  }
}

export async function dirExists(handle: DirHandle, name: Name): Promise<boolean> {
  try {
    return await hostFs.exists(targetPath(handle, name));
  } catch {
    return false;
  }
}

export async function scanMarkdown(handle: DirHandle): Promise<ScannedMarkdownFile[]> {
  const found: ScannedMarkdownFile[] = [];
  await scanFolder(handle.dir.path, "", found);
  return found;
}

async function scanFolder(path: string, prefix: string, found: ScannedMarkdownFile[]) {
  const entries = await hostFs.readDir(path);
  for (const entry of entries) {
    // The host reports a link as neither file nor folder, so links are never followed (a link
    // back up the tree would never end the walk).
    if (entry.name === "") continue;
    const relativePath = prefix === "" ? entry.name : `${prefix}/${entry.name}`;
    const entryPath = joinPath(path, entry.name);
    if (entry.isFile && entry.name.endsWith(".md")) {
      const text = decodeText(await hostFs.readTextFile(entryPath));
      found.push({ path: relativePath, text, lastModified: await modificationTime(entryPath) });
    } else if (entry.isDirectory) {
      await scanFolder(entryPath, relativePath, found);
    }
  }
}

/** A file's modification time in ms, or now when the host cannot tell. */
export async function modificationTime(path: string): Promise<number> {
  try {
    const info = await hostFs.stat(path);
    if (typeof info.mtime === "number" && Number.isFinite(info.mtime)) return info.mtime;
  } catch {
    // Falls through to now: a file that was read a moment ago is as good as new.
  }
  return Date.now();
}
