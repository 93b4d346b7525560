// Turns the words a user types over an entry's date ("yesterday 9pm", "last tuesday",
// "14 March 2019") into a local date and time. Relative words count from `now`; a bare time or a
// date without a time keeps what it does not name from the entry's own date (`base`).

export const MONTH_NAMES: readonly string[] = [
  "january",
  "february",
  "march",
  "april",
  "may",
  "june",
  "july",
  "august",
  "september",
  "october",
  "november",
  "december",
];

// Index 0 is Sunday, as Date.getDay counts.
export const WEEKDAY_NAMES: readonly string[] = [
  "sunday",
  "monday",
  "tuesday",
  "wednesday",
  "thursday",
  "friday",
  "saturday",
];

interface TimeOfDay {
  hour: number;
  minute: number;
}

interface CalendarDay {
  year: number;
  month: number;
  day: number;
}

export function matchNamePrefix(names: readonly string[], word: string): number {
  if (word.length < 3) return -1;
  return names.findIndex((name) => name.startsWith(word));
}

// Also rejects the years 0 to 99, which the Date constructor moves into the 1900s.
export function isValidCalendarDate(year: number, month: number, day: number): boolean {
  const date = new Date(year, month - 1, day);
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day;
}

export function expandTwoDigitYear(digits: string, now: Date): number {
  const value = parseInt(digits, 10);
  if (digits.length > 2) return value;
  return 2000 + value <= now.getFullYear() + 1 ? 2000 + value : 1900 + value;
}

// A day and month without a year mean the most recent such day: one still ahead this year is
// taken from last year.
export function inferYear(month: number, day: number, now: Date): number {
  const year = now.getFullYear();
  return new Date(year, month - 1, day).getTime() > now.getTime() ? year - 1 : year;
}

// One formatter for every caller: building one per call costs more than the rest of a timeline
// card's render.
const ENTRY_DATE_TIME = new Intl.DateTimeFormat("en-GB", {
  weekday: "long",
  day: "numeric",
  month: "long",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
});

// A timestamp that does not parse reads "Invalid Date", as the platform's own formatting shows it,
// rather than throwing out of a render.
export function formatEntryDateTime(timestamp: string): string {
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime()) ? "Invalid Date" : ENTRY_DATE_TIME.format(date);
}

function tidy(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

function twelveHourClock(hour: number, meridiem: string | undefined): number {
  if (meridiem === "pm" && hour < 12) return hour + 12;
  if (meridiem === "am" && hour === 12) return 0;
  return hour;
}

const TIME_RULES: ReadonlyArray<{ pattern: RegExp; read: (match: RegExpExecArray) => TimeOfDay | null }> = [
  {
    pattern: /(?:^|\s)(\d{1,2}):(\d{2})\s*(am|pm)?(?=\s|$)/,
    read: (match) => {
      const hour = parseInt(match[1], 10);
      const minute = parseInt(match[2], 10);
      const meridiem = match[3];
      if (minute > 59) return null;
      if (meridiem ? hour > 12 || hour === 0 : hour > 23) return null;
      return { hour: twelveHourClock(hour, meridiem), minute };
    },
  },
  {
    pattern: /(?:^|\s)(\d{1,2})\s*(am|pm)(?=\s|$)/,
    read: (match) => {
      const hour = parseInt(match[1], 10);
      if (hour < 1 || hour > 12) return null;
      return { hour: twelveHourClock(hour, match[2]), minute: 0 };
    },
  },
  {
    pattern: /(?:^|\s)(noon|midday|midnight)(?=\s|$)/,
    read: (match) => ({ hour: match[1] === "midnight" ? 0 : 12, minute: 0 }),
  },
];

function takeTime(text: string): { time: TimeOfDay | null; rest: string } {
  for (const rule of TIME_RULES) {
    const match = rule.pattern.exec(text);
    if (!match) continue;
    const time = rule.read(match);
    if (!time) continue;
    const rest = text.slice(0, match.index) + " " + text.slice(match.index + match[0].length);
    return { time, rest: tidy(rest) };
  }
  return { time: null, rest: text };
}

function dayOf(date: Date): CalendarDay {
  return { year: date.getFullYear(), month: date.getMonth() + 1, day: date.getDate() };
}

// Counted on the calendar, not in 24-hour steps, so a daylight-saving change moves nothing.
function daysBack(now: Date, days: number): CalendarDay {
  return dayOf(new Date(now.getFullYear(), now.getMonth(), now.getDate() - days));
}

function withYear(month: number, day: number, yearDigits: string | undefined, now: Date): CalendarDay {
  const year = yearDigits ? expandTwoDigitYear(yearDigits, now) : inferYear(month, day, now);
  return { year, month, day };
}

function readDay(text: string, base: Date, now: Date, hasTime: boolean): CalendarDay | null {
  if (text === "") return hasTime ? dayOf(base) : null;
  if (text === "today" || text === "now") return dayOf(now);
  if (text === "yesterday") return daysBack(now, 1);

  let match = /^(\d+|a) (day|week)s? ago$/.exec(text);
  if (match) {
    const count = match[1] === "a" ? 1 : parseInt(match[1], 10);
    return daysBack(now, match[2] === "week" ? count * 7 : count);
  }

  match = /^(?:last )?([a-z]+)$/.exec(text);
  if (match) {
    const weekday = matchNamePrefix(WEEKDAY_NAMES, match[1]);
    if (weekday >= 0) return daysBack(now, (now.getDay() - weekday + 7) % 7 || 7);
  }

  match = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(text);
  if (match) {
    return { year: parseInt(match[1], 10), month: parseInt(match[2], 10), day: parseInt(match[3], 10) };
  }

  match = /^(\d{1,2})[/.](\d{1,2})(?:[/.](\d{2}|\d{4}))?$/.exec(text);
  if (match) return withYear(parseInt(match[2], 10), parseInt(match[1], 10), match[3], now);

  match = /^(\d{1,2}) ([a-z]+)(?: (\d{2}|\d{4}))?$/.exec(text);
  if (match) {
    const month = matchNamePrefix(MONTH_NAMES, match[2]);
    if (month >= 0) return withYear(month + 1, parseInt(match[1], 10), match[3], now);
  }

  match = /^([a-z]+) (\d{1,2})(?: (\d{2}|\d{4}))?$/.exec(text);
  if (match) {
    const month = matchNamePrefix(MONTH_NAMES, match[1]);
    if (month >= 0) return withYear(month + 1, parseInt(match[2], 10), match[3], now);
  }

  return null;
}

export function parseNaturalDate(text: string, base: Date, now: Date = new Date()): Date | null {
  const normalised = tidy(
    text
      .trim()
      .toLowerCase()
      .replace(/(\d+)(st|nd|rd|th)\b/g, "$1")
      .replace(/,/g, " "),
  );
  if (normalised === "") return null;

  const { time, rest } = takeTime(normalised);
  const words = tidy(rest.replace(/(^|\s)at(?=\s|$)/g, "$1"));
  const day = readDay(words, base, now, time !== null);
  if (!day || !isValidCalendarDate(day.year, day.month, day.day)) return null;

  const result = time
    ? new Date(day.year, day.month - 1, day.day, time.hour, time.minute, 0, 0)
    : new Date(day.year, day.month - 1, day.day, base.getHours(), base.getMinutes(), base.getSeconds(), 0);
  // An entry whose stored date cannot be read gives an invalid base; committing a date built on it
  // would write an unreadable timestamp into the entry.
  return Number.isNaN(result.getTime()) ? null : result;
}
