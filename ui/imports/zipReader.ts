// Reading a ZIP archive the user chose, by byte ranges, never whole: the JSON members streamed
// from the start, the central directory from the end (ZIP64 included), and single members
// through their local headers. fflate does the decompression, in small steps, so no member can
// unpack to more than its bound whatever its headers claim.
import { Inflate, Unzip, UnzipInflate, UnzipPassThrough, type UnzipDecoder } from "fflate";
import { errorText } from "../host/errorText";

export interface ZipDirectoryEntry {
  name: string;
  compressedSize: number;
  uncompressedSize: number;
  headerOffset: number;
  method: number;
}

export const ZIP_SLICE_BYTES = 16 * 1024 * 1024;
/**
 * The most one photo or video may unpack to: far beyond any photo a phone takes, and with the
 * member's packed bytes and a slice still inside the import's memory. A larger one is skipped.
 */
export const MEDIA_MEMBER_MAX_BYTES = 80 * 1024 * 1024;
/** The most the archive's JSON documents may unpack to, all of them together. */
export const JSON_MAX_BYTES = 32 * 1024 * 1024;
// Packed bytes handed to the inflater at a time: DEFLATE unpacks at most about 1,032 times its
// size, so one step never makes more than about 16 MB, however far past a bound it would go.
const INFLATE_STEP_BYTES = 16 * 1024;
const EOCD_WINDOW = 65_558;
const EOCD_SIZE = 22;
const LOCATOR_SIZE = 20;
const ZIP64_RECORD_SIZE = 56;
const CENTRAL_HEADER_SIZE = 46;
const LOCAL_HEADER_SIZE = 30;

const SIG_EOCD = 0x06054b50;
const SIG_ZIP64_LOCATOR = 0x07064b50;
const SIG_ZIP64_RECORD = 0x06064b50;
const SIG_CENTRAL = 0x02014b50;
const SIG_LOCAL = 0x04034b50;
const ZIP64_EXTRA_ID = 0x0001;
const SATURATED_32 = 0xffffffff;
const SATURATED_16 = 0xffff;

export const NO_JSON_MESSAGE = "No JSON file found in the zip. Is this a Day One export?";
export const NO_EOCD_MESSAGE = "Not a valid zip file (no EOCD)";
export const EMPTY_ZIP_MESSAGE = "The chosen file is empty (0 bytes), so there is nothing to import.";
export const BAD_ZIP64_MESSAGE = "Not a valid zip file (its ZIP64 end record is missing or damaged)";
export const DIRECTORY_OUTSIDE_MESSAGE =
  "Not a valid zip file (its table of contents lies beyond the end of the file — is the file complete?)";

export function truncatedMemberMessage(name: string): string {
  return `The zip file ends inside "${name}" — it looks incomplete. Let the download finish or export again.`;
}

export function jsonTooLargeMessage(name: string): string {
  return `"${name}" in the zip unpacks to more than ${JSON_MAX_BYTES / (1024 * 1024)} MB of entries together with the zip's other JSON, more than one import can read. Export fewer entries at a time and import each.`;
}

export function unsupportedMethodMessage(name: string, method: number): string {
  return `"${name}" in the zip is compressed with method ${method}, which cannot be read here.`;
}

export async function readRange(file: Blob, offset: number, length: number): Promise<Uint8Array> {
  const start = Math.max(0, offset);
  const end = Math.min(file.size, start + Math.max(0, length));
  if (end <= start) return new Uint8Array(0);
  return new Uint8Array(await file.slice(start, end).arrayBuffer());
}

function view(bytes: Uint8Array): DataView {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

export function readUint64(bytes: Uint8Array, offset: number): number {
  const data = view(bytes);
  return data.getUint32(offset + 4, true) * 4_294_967_296 + data.getUint32(offset, true);
}

function isJsonMember(name: string): boolean {
  return !name.includes("__MACOSX") && name.endsWith(".json");
}

const utf8 = new TextDecoder("utf-8");

export async function readZipDirectory(file: Blob): Promise<ZipDirectoryEntry[]> {
  const windowLength = Math.min(EOCD_WINDOW, file.size);
  const windowStart = file.size - windowLength;
  const tail = await readRange(file, windowStart, windowLength);
  const tailView = view(tail);
  let end = -1;
  for (let at = tail.length - EOCD_SIZE; at >= 0; at--) {
    if (tailView.getUint32(at, true) === SIG_EOCD) {
      end = at;
      break;
    }
  }
  if (end < 0) throw new Error(NO_EOCD_MESSAGE);
  let count = tailView.getUint16(end + 10, true);
  let directorySize = tailView.getUint32(end + 12, true);
  let directoryOffset = tailView.getUint32(end + 16, true);

  if (directoryOffset === SATURATED_32 || count === SATURATED_16) {
    const locator = end - LOCATOR_SIZE;
    let found = false;
    if (locator >= 0 && tailView.getUint32(locator, true) === SIG_ZIP64_LOCATOR) {
      const recordOffset = readUint64(tail, locator + 8);
      const record = await readRange(file, recordOffset, ZIP64_RECORD_SIZE);
      if (record.length === ZIP64_RECORD_SIZE && view(record).getUint32(0, true) === SIG_ZIP64_RECORD) {
        count = readUint64(record, 32);
        directorySize = readUint64(record, 40);
        directoryOffset = readUint64(record, 48);
        found = true;
      }
    }
    // Without the ZIP64 record a saturated offset points at nothing: reading on would report an
    // empty archive instead of a damaged one.
    if (!found && directoryOffset === SATURATED_32) throw new Error(BAD_ZIP64_MESSAGE);
  }
  if (directoryOffset + directorySize > file.size) throw new Error(DIRECTORY_OUTSIDE_MESSAGE);

  const directory = await readRange(file, directoryOffset, directorySize);
  const data = view(directory);
  const entries: ZipDirectoryEntry[] = [];
  let at = 0;
  while (
    entries.length < count &&
    at + CENTRAL_HEADER_SIZE <= directory.length &&
    data.getUint32(at, true) === SIG_CENTRAL
  ) {
    const method = data.getUint16(at + 10, true);
    let compressedSize = data.getUint32(at + 20, true);
    let uncompressedSize = data.getUint32(at + 24, true);
    const nameLength = data.getUint16(at + 28, true);
    const extraLength = data.getUint16(at + 30, true);
    const commentLength = data.getUint16(at + 32, true);
    let headerOffset = data.getUint32(at + 42, true);
    const nameStart = at + CENTRAL_HEADER_SIZE;
    const name = utf8.decode(directory.subarray(nameStart, nameStart + nameLength));
    if (compressedSize === SATURATED_32 || uncompressedSize === SATURATED_32 || headerOffset === SATURATED_32) {
      const extraStart = nameStart + nameLength;
      const extraEnd = Math.min(directory.length, extraStart + extraLength);
      let block = extraStart;
      while (block + 4 <= extraEnd) {
        const id = data.getUint16(block, true);
        const blockSize = data.getUint16(block + 2, true);
        if (id === ZIP64_EXTRA_ID) {
          let field = block + 4;
          const take = (): number => {
            if (field + 8 > block + 4 + blockSize || field + 8 > directory.length) {
              throw new Error(`Not a valid zip file (the ZIP64 sizes of "${name}" are damaged)`);
            }
            const value = readUint64(directory, field);
            field += 8;
            return value;
          };
          if (uncompressedSize === SATURATED_32) uncompressedSize = take();
          if (compressedSize === SATURATED_32) compressedSize = take();
          if (headerOffset === SATURATED_32) headerOffset = take();
          break;
        }
        block += 4 + blockSize;
      }
    }
    entries.push({ name, compressedSize, uncompressedSize, headerOffset, method });
    at += CENTRAL_HEADER_SIZE + nameLength + extraLength + commentLength;
  }
  return entries;
}

/**
 * The stream's decoder for one method that unpacks only the JSON members: any other member's
 * bytes are dropped as they pass, neither inflated nor kept.
 */
function jsonOnly(decoder: typeof UnzipInflate | typeof UnzipPassThrough, compression: number) {
  return class implements UnzipDecoder {
    static compression = compression;
    private readonly inner: UnzipDecoder | null;
    ondata: UnzipDecoder["ondata"] = () => undefined;
    constructor(filename: string) {
      const inner = isJsonMember(filename) ? new decoder() : null;
      if (inner) inner.ondata = (error, data, final) => this.ondata(error, data, final);
      this.inner = inner;
    }
    push(chunk: Uint8Array, final: boolean): void {
      if (this.inner) this.inner.push(chunk, final);
      else if (final) this.ondata(null, new Uint8Array(0), true);
    }
  };
}

function nextTurn(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * The texts of every JSON member outside "__MACOSX", streamed from the start of the file. When
 * the central directory can be read it tells how many JSON members there are, and the stream stops
 * after the slice that completed the last of them; otherwise the whole file is streamed.
 */
export async function extractZipJson(file: Blob, progress?: (text: string) => void): Promise<string[]> {
  if (file.size === 0) throw new Error(EMPTY_ZIP_MESSAGE);
  let expected: number | null = null;
  try {
    expected = (await readZipDirectory(file)).filter((entry) => isJsonMember(entry.name)).length;
  } catch {
    expected = null;
  }
  if (expected === 0) throw new Error(NO_JSON_MESSAGE);

  const texts: string[] = [];
  const unfinished = new Set<string>();
  let finished = 0;
  let unpacked = 0;
  let failure: Error | null = null;
  const unzip = new Unzip((member) => {
    if (!isJsonMember(member.name)) {
      // Passed over unread: not inflated, and not held until the next member begins either.
      member.ondata = () => undefined;
      try {
        member.start();
      } catch {
        // A member in a method without a decoder is passed over: it is not one we read.
      }
      return;
    }
    if (member.compression !== 0 && member.compression !== 8) {
      failure ??= new Error(unsupportedMethodMessage(member.name, member.compression));
      return;
    }
    const name = member.name;
    // Decoded as it arrives, so the member's bytes are never held beside its text.
    const decoder = new TextDecoder("utf-8");
    const parts: string[] = [];
    unfinished.add(name);
    member.ondata = (error, data, final) => {
      if (failure) return;
      if (error) {
        failure = new Error(`Decompression error: ${error.message}`);
        return;
      }
      unpacked += data.length;
      if (unpacked > JSON_MAX_BYTES) {
        failure = new Error(jsonTooLargeMessage(name));
        return;
      }
      if (data.length > 0) parts.push(decoder.decode(data, { stream: !final }));
      if (!final) return;
      if (data.length === 0) parts.push(decoder.decode());
      unfinished.delete(name);
      finished++;
      texts.push(parts.join(""));
    };
    member.start();
  });
  unzip.register(jsonOnly(UnzipPassThrough, 0));
  unzip.register(jsonOnly(UnzipInflate, 8));

  for (let offset = 0; offset < file.size; offset += ZIP_SLICE_BYTES) {
    const end = Math.min(file.size, offset + ZIP_SLICE_BYTES);
    progress?.(`Reading… ${Math.round((end / file.size) * 100)}%`);
    const slice = await readRange(file, offset, end - offset).catch((error: unknown) => {
      if (texts.length > 0) return null;
      throw error;
    });
    if (!slice) return texts;
    try {
      // In steps, so that a member unpacking far past its bound is stopped within one step.
      for (let at = 0; at < slice.length && !failure; at += INFLATE_STEP_BYTES) {
        const last = end >= file.size && at + INFLATE_STEP_BYTES >= slice.length;
        unzip.push(slice.subarray(at, at + INFLATE_STEP_BYTES), last);
      }
      if (slice.length === 0) unzip.push(slice, end >= file.size);
    } catch (error) {
      if (failure) throw failure;
      if (texts.length > 0) return texts;
      const [cut] = unfinished;
      if (cut !== undefined) throw new Error(truncatedMemberMessage(cut));
      throw new Error(`Not a valid zip file (${errorText(error)})`);
    }
    if (failure) throw failure;
    if (expected !== null && finished >= expected && texts.length > 0) return texts;
    if (end < file.size) await nextTurn();
  }
  if (texts.length > 0) return texts;
  const [cut] = unfinished;
  if (cut !== undefined) throw new Error(truncatedMemberMessage(cut));
  throw new Error(NO_JSON_MESSAGE);
}

function memberKey(name: string): string {
  const parts = name.split(/[/\\]/);
  return parts[parts.length - 1].toLowerCase();
}

function stemOf(key: string): string {
  const dot = key.lastIndexOf(".");
  return dot < 0 ? key : key.slice(0, dot);
}

type RangeReader = (offset: number, length: number) => Promise<Uint8Array>;

type MemberRead = { bytes: Uint8Array } | { skipped: "damaged" | "too large" };

/**
 * Inflates `raw` into at most `size` bytes (what the directory claims), a step at a time: a
 * member that would unpack to more than it claims is damaged, and is stopped within one step.
 */
function inflateInto(raw: Uint8Array, size: number): Uint8Array | null {
  const out = new Uint8Array(size);
  let written = 0;
  let overflow = false;
  let broken = false;
  const inflater = new Inflate((data) => {
    if (overflow || written + data.length > size) {
      overflow = true;
      return;
    }
    out.set(data, written);
    written += data.length;
  });
  try {
    for (let at = 0; at < raw.length && !overflow; at += INFLATE_STEP_BYTES) {
      inflater.push(raw.subarray(at, at + INFLATE_STEP_BYTES), at + INFLATE_STEP_BYTES >= raw.length);
    }
  } catch {
    broken = true;
  }
  return overflow || broken ? null : out.subarray(0, written);
}

async function memberBytes(read: RangeReader, entry: ZipDirectoryEntry): Promise<MemberRead> {
  // What the directory claims decides before anything is read; what the member really unpacks to
  // is held to that claim below.
  if (entry.uncompressedSize > MEDIA_MEMBER_MAX_BYTES || entry.compressedSize > MEDIA_MEMBER_MAX_BYTES) {
    return { skipped: "too large" };
  }
  const header = await read(entry.headerOffset, LOCAL_HEADER_SIZE);
  if (header.length < LOCAL_HEADER_SIZE) return { skipped: "damaged" };
  const data = view(header);
  if (data.getUint32(0, true) !== SIG_LOCAL) return { skipped: "damaged" };
  if (entry.method !== 0 && entry.method !== 8) return { skipped: "damaged" };
  const start = entry.headerOffset + LOCAL_HEADER_SIZE + data.getUint16(26, true) + data.getUint16(28, true);
  const raw = await read(start, entry.compressedSize);
  // A member cut off by the end of the file would decode as a damaged image.
  if (raw.length < entry.compressedSize) return { skipped: "damaged" };
  if (entry.method === 0) return { bytes: raw };
  const bytes = inflateInto(raw, entry.uncompressedSize);
  return bytes ? { bytes } : { skipped: "damaged" };
}

// Room left for a local header's name and extra field, which may differ from the directory's.
const LOCAL_HEADER_SLACK = 1024;

/**
 * Reads for the kept members in order. Members that lie close together (photos of an export, one
 * after another) are read in one range of at most one slice, instead of two small reads each; a
 * member that does not fit is read on its own. Memory stays bounded by a slice plus one member.
 */
function windowedReader(file: Blob, entries: readonly ZipDirectoryEntry[]): (index: number) => RangeReader {
  let window: { start: number; bytes: Uint8Array } | null = null;
  const endOf = (entry: ZipDirectoryEntry) =>
    entry.headerOffset + LOCAL_HEADER_SIZE + entry.name.length * 3 + LOCAL_HEADER_SLACK + entry.compressedSize;
  return (index) => async (offset, length) => {
    if (window && offset >= window.start && offset + length <= window.start + window.bytes.length) {
      return window.bytes.subarray(offset - window.start, offset - window.start + length);
    }
    const first = entries[index];
    if (offset !== first.headerOffset) return readRange(file, offset, length);
    let end = endOf(first);
    for (let next = index + 1; next < entries.length; next++) {
      const candidate = entries[next];
      if (candidate.headerOffset < offset) break;
      const candidateEnd = endOf(candidate);
      if (candidateEnd - offset > ZIP_SLICE_BYTES) break;
      end = Math.max(end, candidateEnd);
    }
    if (end - offset > ZIP_SLICE_BYTES) {
      window = null;
      return readRange(file, offset, length);
    }
    window = { start: offset, bytes: await readRange(file, offset, end - offset) };
    return window.bytes.subarray(0, Math.min(length, window.bytes.length));
  };
}

/**
 * Reads the members whose file name matches a target key (exactly, or by stem), one at a time,
 * and hands each to the handler. Damaged or unsupported members are skipped without a word; one
 * that would unpack past `MEDIA_MEMBER_MAX_BYTES` is skipped and told to `tooLarge`.
 */
export async function importZipMedia<T>(
  file: Blob,
  targets: ReadonlyMap<string, T>,
  handler: (target: T, bytes: Uint8Array) => Promise<void> | void,
  progress?: (text: string) => void,
  label = "media",
  tooLarge?: (target: T, name: string) => void,
): Promise<void> {
  progress?.("Reading zip index…");
  const directory = await readZipDirectory(file);
  const byStem = new Map<string, T>();
  for (const [key, target] of targets) {
    const stem = stemOf(key);
    if (!byStem.has(stem)) byStem.set(stem, target);
  }
  const kept: Array<{ entry: ZipDirectoryEntry; target: T }> = [];
  for (const entry of directory) {
    if (entry.name.includes("__MACOSX")) continue;
    const key = memberKey(entry.name);
    if (key === "") continue;
    const target = targets.get(key) ?? byStem.get(stemOf(key));
    if (target !== undefined) kept.push({ entry, target });
  }
  const readerFor = windowedReader(
    file,
    kept.map((item) => item.entry),
  );
  for (let i = 0; i < kept.length; i++) {
    progress?.(`Importing ${label}… ${i + 1}/${kept.length}`);
    const { entry, target } = kept[i];
    try {
      const member = await memberBytes(readerFor(i), entry);
      if ("bytes" in member) await handler(target, member.bytes);
      else if (member.skipped === "too large") {
        console.warn(`[import] skipped "${entry.name}": larger than ${MEDIA_MEMBER_MAX_BYTES / (1024 * 1024)} MB unpacked`);
        tooLarge?.(target, entry.name);
      }
    } catch {
      // The handler counts its own failures; one member's never stops the others.
    }
  }
}
