import { describe, expect, it } from "vitest";
import {
  expandTwoDigitYear,
  formatEntryDateTime,
  isValidCalendarDate,
  matchNamePrefix,
  MONTH_NAMES,
  parseNaturalDate,
  WEEKDAY_NAMES,
} from "./naturalDate";
import { toLocalIso } from "./entryFormat";

// Local dates throughout, so the table holds in every time zone the tests run in. Now is
// Tuesday 10 June 2025, 15:45:30; the entry was written on 20 May 2025 at 08:15:42.
const NOW = new Date(2025, 5, 10, 15, 45, 30, 250);
const BASE = new Date(2025, 4, 20, 8, 15, 42, 999);

// Expected results as [year, month, day, hours, minutes, seconds], month counted from 1.
type Local = [number, number, number, number, number, number];

function local(date: Date | null): Local | null {
  if (!date) return null;
  expect(date.getMilliseconds()).toBe(0);
  return [date.getFullYear(), date.getMonth() + 1, date.getDate(), date.getHours(), date.getMinutes(), date.getSeconds()];
}

describe("parseNaturalDate", () => {
  it.each<[string, Local | null]>([
    // Times of day
    ["yesterday 9pm", [2025, 6, 9, 21, 0, 0]],
    ["9pm", [2025, 5, 20, 21, 0, 0]],
    ["today", [2025, 6, 10, 8, 15, 42]],
    ["now", [2025, 6, 10, 8, 15, 42]],
    ["12am", [2025, 5, 20, 0, 0, 0]],
    ["12pm", [2025, 5, 20, 12, 0, 0]],
    ["0:30", [2025, 5, 20, 0, 30, 0]],
    ["7:05 PM", [2025, 5, 20, 19, 5, 0]],
    ["noon yesterday", [2025, 6, 9, 12, 0, 0]],
    ["midnight", [2025, 5, 20, 0, 0, 0]],
    ["13pm", null],
    ["25:00", null],
    ["9:60", null],
    ["0am", null],
    // Days counted back
    ["a week ago", [2025, 6, 3, 8, 15, 42]],
    ["2 weeks ago", [2025, 5, 27, 8, 15, 42]],
    ["0 days ago", [2025, 6, 10, 8, 15, 42]],
    ["a day ago", [2025, 6, 9, 8, 15, 42]],
    ["tuesday", [2025, 6, 3, 8, 15, 42]],
    ["last tue", [2025, 6, 3, 8, 15, 42]],
    ["mon", [2025, 6, 9, 8, 15, 42]],
    ["Wednesday at 7am", [2025, 6, 4, 7, 0, 0]],
    ["tu", null],
    // Written dates
    ["14/3/19", [2019, 3, 14, 8, 15, 42]],
    ["14.3/2019", [2019, 3, 14, 8, 15, 42]],
    ["3.14", null],
    ["29/2", null],
    ["2024-02-29", [2024, 2, 29, 8, 15, 42]],
    ["2025-02-29", null],
    ["31 april 2020", null],
    ["14 march", [2025, 3, 14, 8, 15, 42]],
    ["14 december", [2024, 12, 14, 8, 15, 42]],
    ["march 14th, 2019 at 10:30", [2019, 3, 14, 10, 30, 0]],
    ["  1st   Jan 2000 ", [2000, 1, 1, 8, 15, 42]],
    ["1/1/26", [2026, 1, 1, 8, 15, 42]],
    ["1/1/27", [1927, 1, 1, 8, 15, 42]],
    // Nothing usable
    ["", null],
    ["at", null],
    ["ma 14", null],
    ["sometime soon", null],
  ])("%j", (input, expected) => {
    expect(local(parseNaturalDate(input, BASE, NOW))).toEqual(expected);
  });

  it("never builds a date on an unreadable entry date", () => {
    const unreadable = new Date("not a date");
    expect(parseNaturalDate("today", unreadable, NOW)).toBeNull();
    expect(parseNaturalDate("9pm", unreadable, NOW)).toBeNull();
    expect(local(parseNaturalDate("yesterday 9pm", unreadable, NOW))).toEqual([2025, 6, 9, 21, 0, 0]);
  });
});

describe("date helpers", () => {
  it("matches names by prefixes of three letters or more", () => {
    expect(matchNamePrefix(MONTH_NAMES, "jun")).toBe(5);
    expect(matchNamePrefix(MONTH_NAMES, "ju")).toBe(-1);
    expect(matchNamePrefix(WEEKDAY_NAMES, "sat")).toBe(6);
    expect(matchNamePrefix(WEEKDAY_NAMES, "satx")).toBe(-1);
  });

  it("accepts only real calendar dates", () => {
    expect(isValidCalendarDate(2024, 2, 29)).toBe(true);
    expect(isValidCalendarDate(2023, 2, 29)).toBe(false);
    expect(isValidCalendarDate(2023, 13, 1)).toBe(false);
    expect(isValidCalendarDate(50, 1, 1)).toBe(false);
  });

  it("expands two-digit years up to next year", () => {
    expect(expandTwoDigitYear("26", NOW)).toBe(2026);
    expect(expandTwoDigitYear("27", NOW)).toBe(1927);
    expect(expandTwoDigitYear("0999", NOW)).toBe(999);
  });

  it("formats a timestamp as a British long date with a 24-hour time", () => {
    const text = formatEntryDateTime(toLocalIso(new Date(2025, 5, 10, 15, 45)));
    expect(text).toContain("Tuesday");
    expect(text).toContain("10 June 2025");
    expect(text).toContain("15:45");
  });
});
