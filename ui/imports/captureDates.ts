// Dates and bodies of text that arrives from outside (phone captures, Markdown folders): the
// optional first "date" line, front-matter date keys, and the front matter itself.
import { toLocalIso } from "../journal/entryFormat";

const DATE_LINE_RE = /^date(?::[ \t]*|[ \t]+)([^\n]*)\n+([\s\S]*)$/i;
const CAPTURE_DATE_RE =
  /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2})[:.-]?(\d{2})(?:[:.-]?(\d{2}))?)?$/;
const DATE_ONLY_RE = /^(\d{4})-(\d{2})-(\d{2})$/;
const FRONT_MATTER_BLOCK_RE = /^---\n([\s\S]*?)\n---/;
const LEADING_FRONT_MATTER_RE = /^---\n[\s\S]*?\n---\n*/;
const FRONT_MATTER_DATE_KEYS = ["date", "created", "date created", "dateCreated"] as const;

const CAPTURE_EXTENSIONS = [".md", ".txt"];

export function isCaptureFile(name: string): boolean {
  return !name.startsWith(".") && CAPTURE_EXTENSIONS.some((extension) => name.endsWith(extension));
}

/** A local calendar moment, or null when the calendar has no such day (2024-02-30 would roll). */
function localMoment(
  year: number,
  month: number,
  day: number,
  hours: number,
  minutes: number,
  seconds: number,
): Date | null {
  if (hours > 23 || minutes > 59 || seconds > 59) return null;
  const date = new Date(year, month - 1, day, hours, minutes, seconds);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) {
    return null;
  }
  return date;
}

function engineDate(value: string): Date | null {
  const time = Date.parse(value);
  return Number.isNaN(time) ? null : new Date(time);
}

export function parseCaptureDate(value: string): string | null {
  const match = CAPTURE_DATE_RE.exec(value);
  if (match) {
    const [year, month, day] = [match[1], match[2], match[3]].map(Number);
    const hasTime = match[4] !== undefined;
    const moment = localMoment(
      year,
      month,
      day,
      hasTime ? Number(match[4]) : 12,
      hasTime ? Number(match[5]) : 0,
      hasTime && match[6] !== undefined ? Number(match[6]) : 0,
    );
    return moment ? toLocalIso(moment) : null;
  }
  const parsed = engineDate(value);
  return parsed ? parsed.toISOString() : null;
}

export function parseDateLine(text: string): { created: string; body: string } | null {
  const match = DATE_LINE_RE.exec(text);
  if (!match) return null;
  const created = parseCaptureDate(match[1].trim());
  return created ? { created, body: match[2].trim() } : null;
}

function escapeForPattern(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// The engine's parser reads a bare "2024-05-01" as UTC midnight, which is the evening before in
// every zone west of Greenwich; a date written without a time is the writer's own calendar day,
// so it is taken at local noon like a capture's date line.
function frontMatterMoment(value: string): Date | null {
  const dateOnly = DATE_ONLY_RE.exec(value);
  if (dateOnly) {
    const [year, month, day] = [dateOnly[1], dateOnly[2], dateOnly[3]].map(Number);
    return localMoment(year, month, day, 12, 0, 0);
  }
  return engineDate(value);
}

export function frontMatterDate(text: string): string | null {
  const block = FRONT_MATTER_BLOCK_RE.exec(text);
  if (!block) return null;
  const lines = block[1].split("\n");
  for (const key of FRONT_MATTER_DATE_KEYS) {
    const pattern = new RegExp(`^${escapeForPattern(key)}:\\s*(\\S.*)$`, "i");
    for (const line of lines) {
      const match = pattern.exec(line);
      if (!match) continue;
      const moment = frontMatterMoment(match[1].trim().replace(/["']/g, "").trim());
      if (moment) return moment.toISOString();
      break;
    }
  }
  return null;
}

export function stripFrontMatter(text: string): string {
  return text.replace(LEADING_FRONT_MATTER_RE, "").trim();
}
