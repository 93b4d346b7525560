// The host's file-system commands as typed calls. Paths are absolute; every failure rejects with
// the host's error text.
import { invoke, invokeBytes, invokeSettled, invokeWithBytes } from "./bridge";

export interface HostDirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
}

export interface HostFileInfo {
  isFile: boolean;
  isDirectory: boolean;
  size: number;
  // Milliseconds since the epoch, or null when the host cannot tell.
  mtime: number | null;
}

export function exists(path: string): Promise<boolean> {
  return invoke<boolean>("plugin:fs|exists", { path });
}

export async function mkdir(path: string, recursive: boolean): Promise<void> {
  await invoke("plugin:fs|mkdir", { path, options: { recursive } });
}

export function readDir(path: string): Promise<HostDirEntry[]> {
  return invoke<HostDirEntry[]>("plugin:fs|read_dir", { path });
}

export function readFile(path: string): Promise<Uint8Array> {
  return invokeBytes("plugin:fs|read_file", { path });
}

export function readTextFile(path: string): Promise<Uint8Array> {
  return invokeBytes("plugin:fs|read_text_file", { path });
}

// A request's body passes to the host whole before any request sent after it, so a large write
// goes in pieces, one after the other: a small command then waits for one piece at most.
export const WRITE_PIECE_BYTES = 256 * 1024;

async function writeInPieces(command: string, path: string, bytes: Uint8Array): Promise<void> {
  if (bytes.length <= WRITE_PIECE_BYTES) {
    await invokeWithBytes(command, { path }, bytes);
    return;
  }
  for (let offset = 0; offset < bytes.length; offset += WRITE_PIECE_BYTES) {
    const piece = bytes.subarray(offset, offset + WRITE_PIECE_BYTES);
    await invokeWithBytes(command, offset === 0 ? { path } : { path, options: { append: true } }, piece);
  }
}

// The file is whole once the promise resolves; a large one grows piece by piece until then, which
// is why writes go to a temporary sibling first (storage.ts).
export async function writeFile(path: string, bytes: Uint8Array): Promise<void> {
  await writeInPieces("plugin:fs|write_file", path, bytes);
}

export async function writeTextFile(path: string, bytes: Uint8Array): Promise<void> {
  await writeInPieces("plugin:fs|write_text_file", path, bytes);
}

export async function rename(oldPath: string, newPath: string): Promise<void> {
  await invoke("plugin:fs|rename", { oldPath, newPath });
}

export async function remove(path: string, recursive: boolean): Promise<void> {
  await invoke("plugin:fs|remove", { path, options: { recursive } });
}

/**
 * Removes what is at `path` in one request; nothing there already counts as removed. Any other
 * failure rejects with the host's text.
 */
export async function removeIfPresent(path: string, recursive: boolean): Promise<void> {
  const outcome = await invokeSettled("plugin:fs|remove", { path, options: { recursive } });
  if (!outcome.ok && outcome.error.kind !== "not_found") throw outcome.error.message;
}

export function stat(path: string): Promise<HostFileInfo> {
  return invoke<HostFileInfo>("plugin:fs|stat", { path });
}
