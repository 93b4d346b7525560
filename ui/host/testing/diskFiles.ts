// Files laid on disk by tests beside what the code under test writes: a journal's entries, an
// inbox's captures, a folder to import.
import { promises as fs } from "node:fs";
import { dirname } from "node:path";

/** Writes `content` at `path`, making its folders; `modified` sets the file's times. */
export async function putFile(path: string, content: string | Uint8Array, modified?: Date): Promise<string> {
  await fs.mkdir(dirname(path), { recursive: true });
  await fs.writeFile(path, content);
  if (modified) await fs.utimes(path, modified, modified);
  return path;
}

export function fileExists(path: string): Promise<boolean> {
  return fs.access(path).then(
    () => true,
    () => false,
  );
}
