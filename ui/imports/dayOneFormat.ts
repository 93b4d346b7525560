// Day One's JSON export as this journal reads it: the entries, their text cleaned of the export's
// escapes, their inline media references, and the metadata kept as extra front-matter lines.
import { entryFilename, type Entry } from "../journal/entryFormat";
import type { EntryMeta } from "../journal/journalIndex";

export interface DayOneMedia {
  identifier?: string;
  md5?: string;
  type?: string;
  fileName?: string;
}

export interface DayOneEntry {
  uuid: string;
  text?: string;
  creationDate: string;
  modifiedDate?: string;
  tags?: string[];
  location?: {
    placeName?: string;
    localityName?: string;
    administrativeArea?: string;
    country?: string;
    latitude?: number;
    longitude?: number;
  };
  weather?: { conditionsDescription?: string; temperatureCelsius?: number };
  timeZone?: string;
  starred?: boolean;
  photos?: DayOneMedia[];
  videos?: DayOneMedia[];
}

export interface ConvertedDayOneEntry {
  entry: Entry;
  filename: string;
  year: string;
}

export const DAYONE_SOURCE = "dayone-import";
export const MOMENT_REF_PATTERN = /!\[([^\]]*)\]\(dayone-moment:\/\/?(?:[a-z/]*\/)?([^)]*)\)/gi;

// Day One names entries with 32 hexadecimal digits and no dashes; this journal's own entries carry
// dashed UUIDs. Only that exact shape marks an entry as imported, so an id edited by hand (or made
// by another tool) without a dash never puts the user's own writing under repair or delete.
const DAYONE_ID_RE = /^[0-9a-f]{32}$/i;
// What an export's uuid may hold before it becomes an id in front matter and part of a file name.
const SAFE_UUID_RE = /^[0-9a-z-]{1,64}$/i;
const SUFFIX_RE = /^[0-9a-z]{4}$/;

export function isDayOneRecord(meta: Pick<EntryMeta, "id" | "source">): boolean {
  return meta.source === DAYONE_SOURCE || DAYONE_ID_RE.test(String(meta.id));
}

export function normaliseMomentId(identifier: string): string {
  return identifier.toLowerCase().replace(/-/g, "");
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function parseDayOneExport(text: string): DayOneEntry[] {
  const data: unknown = JSON.parse(text);
  if (!isPlainObject(data) || !Array.isArray(data.entries)) {
    throw new Error("Not a Day One export: no entries list");
  }
  return data.entries.filter(isPlainObject) as unknown as DayOneEntry[];
}

function collapseLineFeeds(text: string): string {
  return text.replace(/\n{3,}/g, "\n\n").trim();
}

export function cleanDayOneText(text: string): string {
  const unescaped = text.replace(/\\(?=\r|\n|$)/g, "").replace(/\\([^\n])/g, "$1");
  return collapseLineFeeds(unescaped);
}

export function resolveMomentRefs(text: string, files: ReadonlyMap<string, string>): string {
  const resolved = text.replace(MOMENT_REF_PATTERN, (_whole, alt: string, identifier: string) => {
    const file = files.get(normaliseMomentId(identifier));
    return file === undefined ? "" : `![${alt}](${file})`;
  });
  return collapseLineFeeds(resolved);
}

// A value from the export goes into one front-matter line; a line break inside it would start a
// line of its own and could set any key of the entry.
function oneLine(value: unknown): string {
  return typeof value === "string" ? value.replace(/[\r\n\u2028\u2029\u0085\v\f]+/g, " ").trim() : "";
}

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function dayOneExtraLines(e: DayOneEntry): string[] | undefined {
  const lines: string[] = [];
  const tags = Array.isArray(e.tags) ? e.tags.map(oneLine).filter((tag) => tag !== "") : [];
  if (tags.length > 0) lines.push(`tags: [${tags.join(", ")}]`);
  const location = isPlainObject(e.location) ? e.location : undefined;
  if (location) {
    const place = [location.placeName, location.localityName, location.administrativeArea, location.country]
      .map(oneLine)
      .filter((part) => part !== "");
    if (place.length > 0) lines.push(`location: ${place.join(", ")}`);
    if (finite(location.latitude) && finite(location.longitude)) {
      lines.push(`coordinates: ${String(location.latitude)}, ${String(location.longitude)}`);
    }
  }
  const weather = isPlainObject(e.weather) ? e.weather : undefined;
  if (weather) {
    const parts: string[] = [];
    const conditions = oneLine(weather.conditionsDescription);
    if (conditions !== "") parts.push(conditions);
    if (finite(weather.temperatureCelsius)) parts.push(`${Math.floor(weather.temperatureCelsius + 0.5)}°C`);
    if (parts.length > 0) lines.push(`weather: ${parts.join(", ")}`);
  }
  const zone = oneLine(e.timeZone);
  if (zone !== "") lines.push(`time_zone: ${zone}`);
  if (e.starred === true) lines.push("starred: true");
  return lines.length > 0 ? lines : undefined;
}

function utcIso(value: unknown, what: string, uuid: string): string {
  const time = typeof value === "string" ? Date.parse(value) : Number.NaN;
  if (Number.isNaN(time)) throw new Error(`Day One entry ${uuid} has an unreadable ${what} (${JSON.stringify(value)})`);
  return new Date(time).toISOString();
}

export function convertDayOneEntry(e: DayOneEntry): ConvertedDayOneEntry | null {
  const body = cleanDayOneText(typeof e.text === "string" ? e.text : "");
  if (resolveMomentRefs(body, new Map()).trim() === "") return null;
  if (typeof e.uuid !== "string" || !SAFE_UUID_RE.test(e.uuid)) return null;
  const id = e.uuid.toLowerCase();
  const created = utcIso(e.creationDate, "creation date", e.uuid);
  const modified = e.modifiedDate === undefined ? created : utcIso(e.modifiedDate, "modified date", e.uuid);
  const extra = dayOneExtraLines(e);
  const entry: Entry = {
    id,
    created,
    modified,
    source: DAYONE_SOURCE,
    photos: [],
    ...(extra && { extra }),
    body,
  };
  const filename = entryFilename(created, dayOneSuffix(e.uuid));
  return { entry, filename, year: filename.slice(0, 4) };
}

/** The same four characters at every import of one entry, so its file name stays the same. */
export function dayOneSuffix(uuid: string): string | undefined {
  const suffix = uuid.toLowerCase().replace(/-/g, "").slice(0, 4);
  return SUFFIX_RE.test(suffix) ? suffix : undefined;
}
