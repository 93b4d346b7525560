// One journal entry is one UTF-8 Markdown file that opens with a front-matter block. This module
// turns entries into file text and back, names entry files, recovers dates from file names and
// reduces Markdown to the plain text that previews and index highlights show. It touches no files.

export { markdownToPlain } from "./plainText";

export interface Entry {
  id: string;
  created: string;
  modified: string;
  source: string;
  photos: string[];
  photo_date_extracted?: boolean;
  video_frames?: string[];
  extra?: string[];
  body: string;
}

export const FRONT_MATTER_RE = /^---\n([\s\S]*?)\n---\n?([\s\S]*)$/;

export const KNOWN_FRONT_MATTER_KEYS: readonly string[] = [
  "id",
  "created",
  "modified",
  "source",
  "photos",
  "photo_date_extracted",
  "video_frames",
];

export function newId(): string {
  return crypto.randomUUID();
}

function pad(value: number, width = 2): string {
  return String(value).padStart(width, "0");
}

export function toLocalIso(date: Date): string {
  const offsetMinutes = -date.getTimezoneOffset();
  const sign = offsetMinutes >= 0 ? "+" : "-";
  const absolute = Math.abs(offsetMinutes);
  return (
    `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}` +
    `.${pad(date.getMilliseconds(), 3)}` +
    `${sign}${pad(Math.floor(absolute / 60))}:${pad(absolute % 60)}`
  );
}

export function nowLocalIso(): string {
  return toLocalIso(new Date());
}

function formatInlineList(items: readonly string[]): string {
  return items.length === 0 ? "[]" : `[${items.join(", ")}]`;
}

/** One front-matter item: a line at the left margin and the indented lines under it. */
type FrontMatterItem = string[];

function startsItem(line: string): boolean {
  return line !== "" && !/^\s/.test(line);
}

function groupItems(lines: readonly string[]): FrontMatterItem[] {
  const items: FrontMatterItem[] = [];
  for (const line of lines) {
    if (startsItem(line) || items.length === 0) items.push([line]);
    else items[items.length - 1].push(line);
  }
  return items;
}

function itemKey(item: FrontMatterItem): string | undefined {
  const head = item[0];
  return KNOWN_FRONT_MATTER_KEYS.find((key) => head.startsWith(`${key}:`));
}

function headValue(item: FrontMatterItem, key: string): string {
  return item[0].slice(key.length + 1).trim();
}

function sameList(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((item, at) => item === b[at]);
}

// "- name" lines of a block list under a key, as other editors write a list.
function blockListItems(item: FrontMatterItem): string[] {
  return item
    .slice(1)
    .map((line) => /^\s+-\s+(.*)$/.exec(line)?.[1].trim() ?? "")
    .filter((name) => name !== "" && !name.includes(","));
}

function listLine(key: string, list: readonly string[], kept: FrontMatterItem | undefined): string[] {
  if (!kept) return [`${key}: ${formatInlineList(list)}`];
  if (sameList(parsePhotoList(headValue(kept, key)), list)) return kept;
  // The list changed since it was read: a block list the reader left alone joins it, so none of
  // its names is lost when the line is written anew in the inline form.
  const merged = [...blockListItems(kept).filter((name) => !list.includes(name)), ...list];
  return [`${key}: ${formatInlineList(merged)}`];
}

function scalarLine(key: string, value: string, kept: FrontMatterItem | undefined): string[] {
  return kept && headValue(kept, key) === value ? kept : [`${key}: ${value}`];
}

export function serializeEntry(entry: Entry): string {
  // A known key read with indented lines under it travels in `extra` whole and is written back
  // as it stood, in its own place, as long as its value has not changed.
  const keptItems = groupItems(entry.extra ?? []);
  const known = new Map<string, FrontMatterItem>();
  const unknown: FrontMatterItem[] = [];
  for (const item of keptItems) {
    const key = itemKey(item);
    if (key !== undefined && !known.has(key)) known.set(key, item);
    else unknown.push(item);
  }
  // Only the block's first line can start with the closing mark; written anywhere else it would
  // end the block early on the next read.
  const fenceLike = unknown.filter((item) => item[0].startsWith("---"));
  const lines = [
    "---",
    ...fenceLike.flat(),
    ...scalarLine("id", entry.id, known.get("id")),
    ...scalarLine("created", entry.created, known.get("created")),
    ...scalarLine("modified", entry.modified, known.get("modified")),
    ...scalarLine("source", entry.source, known.get("source")),
    ...listLine("photos", entry.photos, known.get("photos")),
  ];
  if (entry.photo_date_extracted !== undefined) {
    const kept = known.get("photo_date_extracted");
    const unchanged = kept && (headValue(kept, "photo_date_extracted") === "true") === entry.photo_date_extracted;
    lines.push(...(unchanged ? kept : [`photo_date_extracted: ${entry.photo_date_extracted}`]));
  }
  const frames = entry.video_frames ?? [];
  const keptFrames = known.get("video_frames");
  if (frames.length > 0 || (keptFrames && sameList(parsePhotoList(headValue(keptFrames, "video_frames")), frames))) {
    lines.push(...listLine("video_frames", frames, keptFrames));
  }
  for (const item of unknown) if (!fenceLike.includes(item)) lines.push(...item);
  lines.push("---");
  return `${lines.join("\n")}\n\n${entry.body}`;
}

interface FrontMatterSplit {
  lines: string[];
  rest: string;
}

// Files edited on Windows may come back with CR LF line ends. A block opened that way has its
// lines ended by CR LF (or a bare LF), so such a file keeps its identity instead of turning into
// a fresh entry that carries its old front matter in the body. Every other carriage return, the
// body's included, is the writer's own and stays as it stands.
const CRLF_FRONT_MATTER_RE = /^---\r\n([\s\S]*?)\r?\n---(?:\r?\n)?([\s\S]*)$/;

function splitFrontMatter(text: string): FrontMatterSplit | null {
  const crlf = text.startsWith("---\r\n");
  const match = (crlf ? CRLF_FRONT_MATTER_RE : FRONT_MATTER_RE).exec(text);
  if (!match) return null;
  return { lines: match[1].split(crlf ? /\r?\n/ : "\n"), rest: match[2] };
}

// Only the line that holds the key is looked at: a key left empty by a hand edit reads as empty
// rather than borrowing the next line's text.
export function frontMatterValue(block: string, key: string): string | undefined {
  return lineValue(block.split("\n"), key);
}

function lineValue(lines: readonly string[], key: string): string | undefined {
  const head = `${key}:`;
  for (const line of lines) {
    if (line.startsWith(head)) return line.slice(head.length).trim();
  }
  return undefined;
}

export function fileFrontMatterValue(text: string, key: string): string | undefined {
  const split = splitFrontMatter(text);
  return split ? lineValue(split.lines, key) : undefined;
}

function parsePhotoList(value: string | undefined): string[] {
  if (!value) return [];
  let inner = value;
  if (inner.startsWith("[")) inner = inner.slice(1);
  if (inner.endsWith("]")) inner = inner.slice(0, -1);
  return inner
    .trim()
    .split(",")
    .map((item) => item.trim())
    .filter((item) => item !== "");
}

function isBlank(line: string): boolean {
  return line.trim() === "";
}

// Keys this system does not know travel verbatim, with the indented lines under them; a line at
// the left margin without a colon ends the item and is dropped with whatever is indented below it.
// A known key's first line with indented lines under it (a block list, a folded value) is kept
// whole too, since the reader takes only the key's own line and would otherwise lose the rest.
// A second copy of a known key means nothing to the reader, yet it is the user's text: it travels
// like an unknown key, with what is indented under it, and its first copy travels with it so that
// the writer puts that first copy back in front of it and a later read finds the same value.
function extraFrontMatterLines(lines: readonly string[]): string[] {
  const fenceLike: string[] = [];
  const firstCopies = new Map<string, string[]>();
  const repeated = new Set<string>();
  const unknown: string[] = [];
  for (const item of groupItems(lines)) {
    const head = item[0];
    const colon = head.indexOf(":");
    if (!startsItem(head) || colon < 0) continue;
    const key = itemKey(item);
    const nonBlank = item.filter((line) => !isBlank(line));
    if (!KNOWN_FRONT_MATTER_KEYS.includes(head.slice(0, colon).trim())) {
      (head.startsWith("---") ? fenceLike : unknown).push(...nonBlank);
    } else if (key !== undefined && !firstCopies.has(key)) {
      firstCopies.set(key, nonBlank);
    } else if (key !== undefined) {
      repeated.add(key);
      unknown.push(...nonBlank);
    }
  }
  // In the order the writer puts them back, so that a second read gives the same list.
  const knownInOrder = KNOWN_FRONT_MATTER_KEYS.flatMap((key) => {
    const first = firstCopies.get(key);
    return first && (first.length > 1 || repeated.has(key)) ? first : [];
  });
  return [...fenceLike, ...knownInOrder, ...unknown];
}

function utcNow(): string {
  return new Date().toISOString();
}

export function parseEntry(text: string): Entry {
  const split = splitFrontMatter(text);
  if (!split) {
    return {
      id: newId(),
      created: utcNow(),
      modified: utcNow(),
      source: "written",
      photos: [],
      body: text.trim(),
    };
  }
  const { lines: block, rest } = split;
  const value = (key: string): string | undefined => lineValue(block, key);
  const photoDateExtracted = value("photo_date_extracted");
  const videoFrames = value("video_frames");
  const frames = videoFrames === undefined ? [] : parsePhotoList(videoFrames);
  const extra = extraFrontMatterLines(block);
  return {
    id: value("id") ?? newId(),
    created: value("created") ?? utcNow(),
    modified: value("modified") ?? utcNow(),
    source: value("source") ?? "written",
    photos: parsePhotoList(value("photos")),
    ...(photoDateExtracted !== undefined && {
      photo_date_extracted: photoDateExtracted === "true",
    }),
    ...(frames.length > 0 && { video_frames: frames }),
    ...(extra.length > 0 && { extra }),
    body: rest.trimStart(),
  };
}

/** What the journal already knows an entry by: its index record's identity and dates. */
export interface EntryIdentity {
  id: string;
  created: string;
  modified: string;
}

/**
 * Parses an entry file that the index already lists. A file without front matter (or whose front
 * matter lacks an id or a date) would otherwise get a fresh random id and the current time at
 * every read, so its next save would add a second record for the same file and move its date;
 * it keeps the record's identity instead, and the next save writes it into new front matter.
 */
export function parseEntryFor(text: string, known: EntryIdentity): Entry {
  const entry = parseEntry(text);
  const split = splitFrontMatter(text);
  const own = (key: string): boolean => !!split && !!lineValue(split.lines, key);
  return {
    ...entry,
    id: own("id") ? entry.id : known.id,
    created: own("created") ? entry.created : known.created,
    modified: own("modified") ? entry.modified : known.modified,
  };
}

function validDate(timestamp: string | Date): Date {
  const date = new Date(timestamp);
  // A name made from an unreadable time would read "NaN-NaN-NaN" and land in a folder "NaN-".
  if (Number.isNaN(date.getTime())) throw new Error(`Not a valid timestamp: "${timestamp}"`);
  return date;
}

function randomSuffix(): string {
  return Math.floor(Math.random() * 65535)
    .toString(16)
    .padStart(4, "0");
}

export function entryFilename(created: string | Date, suffix?: string): string {
  const date = validDate(created);
  const day = `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
  const time = `${pad(date.getHours())}${pad(date.getMinutes())}${pad(date.getSeconds())}`;
  return `${day}_${time}_${suffix ?? randomSuffix()}.md`;
}

export function entryYear(timestamp: string | Date): string {
  return String(validDate(timestamp).getFullYear());
}

const FILENAME_DATE_RE = /^(\d{4})-(\d{2})-(\d{2})(?:[_ ](\d{2})(\d{2})(\d{2}))?/;

export function dateFromFilename(name: string): string | null {
  const match = FILENAME_DATE_RE.exec(name);
  if (!match) return null;
  const [year, month, day] = [match[1], match[2], match[3]].map(Number);
  const hasTime = match[4] !== undefined;
  const [hours, minutes, seconds] = hasTime
    ? [match[4], match[5], match[6]].map(Number)
    : [12, 0, 0];
  if (hours > 23 || minutes > 59 || seconds > 59) return null;
  const date = new Date(year, month - 1, day, hours, minutes, seconds);
  // The engine rolls impossible days into the next month and years below 100 into the 1900s.
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) {
    return null;
  }
  return toLocalIso(date);
}
