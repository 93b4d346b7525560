// Where an entry's files lie in the journal folder and how an entry file is read and written.
// An index record names its file "<year>/<file name>"; the file is entries/<year>/<file name>
// and the entry's own folder (photos, video frames, replays) is entries/<year>/<base>/, base being
// the file name without its ".md". Every reader and writer of entry files goes through here, so
// the layout and the one decoding rule are written once.
import { ensureDir, openDir, readBlob, writeText, type DirHandle } from "../host/storage";

export const ENTRIES_DIR = "entries";

/** An entry file's place: its year folder, its file name and the name of its own folder. */
export interface EntryPlace {
  year: string;
  name: string;
  base: string;
}

/** The name of an entry's own folder beside its file. */
export function entryBaseName(filename: string): string {
  return filename.replace(/\.md$/, "");
}

/** The record path of an entry file: the year folder (the name's first four characters), "/", the name. */
export function entryRecordPath(fileName: string): string {
  return `${fileName.slice(0, 4)}/${fileName}`;
}

/** The place a record path names; anything but "<year>/<file name>" is refused. */
export function entryPlace(filename: string): EntryPlace {
  const parts = filename.split("/");
  if (parts.length !== 2 || parts[0] === "" || parts[1] === "") {
    throw new Error(`Unexpected entry filename: ${filename}`);
  }
  return { year: parts[0], name: parts[1], base: entryBaseName(parts[1]) };
}

/**
 * How a file was written that its text no longer shows once read: a leading byte-order mark, and
 * CR LF line ends (every line feed after a carriage return). A save writes the file back the same
 * way, so an edit made here does not rewrite every line of a file made elsewhere.
 */
interface EntryFileForm {
  byteOrderMark: boolean;
  crlf: boolean;
}

const PLAIN_FORM: EntryFileForm = { byteOrderMark: false, crlf: false };

// Only files that are not plain are remembered, by their full path, from the last read: the
// editors work in line feeds, and the entry that is saved no longer knows how its file was read.
const formsRead = new Map<string, EntryFileForm>();

function formKey(root: DirHandle, filename: string): string {
  return `${root.dir.path}\n${filename}`;
}

/** The form an entry file was last read in (plain when it was not read, or read plain). */
function entryFileForm(root: DirHandle, filename: string): EntryFileForm {
  return formsRead.get(formKey(root, filename)) ?? PLAIN_FORM;
}

function rememberForm(root: DirHandle, filename: string, form: EntryFileForm): void {
  if (form.byteOrderMark || form.crlf) formsRead.set(formKey(root, filename), form);
  else formsRead.delete(formKey(root, filename));
}

/** The refusal of a file that is not UTF-8 text, told apart from a read that failed. */
export class NotEntryTextError extends Error {
  constructor(filename: string) {
    super(`${filename} is not a text file`);
    this.name = "NotEntryTextError";
  }
}

const BYTE_ORDER_MARK = [0xef, 0xbb, 0xbf];
const LONE_LINE_FEED_RE = /(?:^|[^\r])\n/;

function isCrlfText(text: string): boolean {
  return text.includes("\r\n") && !LONE_LINE_FEED_RE.test(text);
}

/**
 * The text of the entry file a record path names, with line feeds for line ends and without a
 * byte-order mark. A file that is not UTF-8 text is refused rather than read with replacement
 * characters: whoever writes the text back would turn its undecodable bytes into those for good.
 */
export async function readEntryFile(root: DirHandle, filename: string): Promise<string> {
  const { year, name } = entryPlace(filename);
  const bytes = new Uint8Array(await (await readBlob(await openDir(root, ENTRIES_DIR, year), name)).arrayBuffer());
  let text: string;
  try {
    // The decoder drops a leading byte-order mark.
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new NotEntryTextError(filename);
  }
  if (text.includes("\u0000")) throw new NotEntryTextError(filename);
  const form = {
    byteOrderMark: BYTE_ORDER_MARK.every((byte, at) => bytes[at] === byte),
    crlf: isCrlfText(text),
  };
  rememberForm(root, filename, form);
  return form.crlf ? text.replace(/\r\n/g, "\n") : text;
}

/** Writes an entry file's text (line feeds) in the form the file was read in, making its year folder if need be. */
export async function writeEntryFile(root: DirHandle, filename: string, text: string): Promise<void> {
  const { year, name } = entryPlace(filename);
  const form = entryFileForm(root, filename);
  const lineEnds = form.crlf ? text.replace(/\n/g, "\r\n") : text;
  await writeText(await ensureDir(root, ENTRIES_DIR, year), name, form.byteOrderMark ? `\uFEFF${lineEnds}` : lineEnds);
}
