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

export function serializeEntry(entry: Entry): string {
  const lines = [
    "---",
    `id: ${entry.id}`,
    `created: ${entry.created}`,
    `modified: ${entry.modified}`,
    `source: ${entry.source}`,
    `photos: ${formatInlineList(entry.photos)}`,
  ];
  if (entry.photo_date_extracted !== undefined) {
    lines.push(`photo_date_extracted: ${entry.photo_date_extracted}`);
  }
  if (entry.video_frames && entry.video_frames.length > 0) {
    lines.push(`video_frames: ${formatInlineList(entry.video_frames)}`);
  }
  if (entry.extra) lines.push(...entry.extra);
  lines.push("---");
  return `${lines.join("\n")}\n\n${entry.body}`;
}

interface FrontMatterSplit {
  block: string;
  rest: string;
}

// Files edited on Windows may come back with CR LF line ends. They are read as if every line
// ended in a line feed, so such a file keeps its identity instead of turning into a fresh entry
// that carries its old front matter in the body.
function withLineFeeds(text: string): string {
  return text.replace(/\r\n/g, "\n");
}

function splitFrontMatter(text: string): FrontMatterSplit | null {
  const match = FRONT_MATTER_RE.exec(withLineFeeds(text));
  return match ? { block: match[1], rest: match[2] } : null;
}

// Only the line that holds the key is looked at: a key left empty by a hand edit reads as empty
// rather than borrowing the next line's text.
export function frontMatterValue(block: string, key: string): string | undefined {
  const head = `${key}:`;
  for (const line of block.split("\n")) {
    if (line.startsWith(head)) return line.slice(head.length).trim();
  }
  return undefined;
}

export function fileFrontMatterValue(text: string, key: string): string | undefined {
  const split = splitFrontMatter(text);
  return split ? frontMatterValue(split.block, key) : undefined;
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

// Keys this system does not know travel verbatim, with the indented lines under them; a line at
// the left margin without a colon ends the item and is dropped with whatever is indented below it.
function extraFrontMatterLines(block: string): string[] {
  const kept: string[] = [];
  let keep = false;
  for (const line of block.split("\n")) {
    if (line !== "" && !/^\s/.test(line)) {
      const colon = line.indexOf(":");
      keep = colon >= 0 && !KNOWN_FRONT_MATTER_KEYS.includes(line.slice(0, colon).trim());
    }
    if (keep && line.trim() !== "") kept.push(line);
  }
  return kept;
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
      body: withLineFeeds(text).trim(),
    };
  }
  const { block, rest } = split;
  const photoDateExtracted = frontMatterValue(block, "photo_date_extracted");
  const videoFrames = frontMatterValue(block, "video_frames");
  const frames = videoFrames === undefined ? [] : parsePhotoList(videoFrames);
  const extra = extraFrontMatterLines(block);
  return {
    id: frontMatterValue(block, "id") ?? newId(),
    created: frontMatterValue(block, "created") ?? utcNow(),
    modified: frontMatterValue(block, "modified") ?? utcNow(),
    source: frontMatterValue(block, "source") ?? "written",
    photos: parsePhotoList(frontMatterValue(block, "photos")),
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
  const own = (key: string): boolean => !!split && !!frontMatterValue(split.block, key);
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
