// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  NEW_ENTRY_BUTTON_EVENT,
  NOTES_VIEW_EVENT,
  applyAppearance,
  getAppearance,
  getNotesView,
  isNewEntryButtonEnabled,
  setNewEntryButtonEnabled,
  setNotesView,
  storeAppearance,
} from "./preferences";

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  document.documentElement.removeAttribute("data-theme");
});

// Each preference of this module, read as its reader reads it: the default when the key is
// missing, and what unknown or broken stored values turn into.
const READERS: Array<[key: string, read: () => unknown, missing: unknown, stored: Array<[string, unknown]>]> = [
  ["nimbrel-appearance", getAppearance, "system", [["dark", "dark"], ["light", "light"], ["sepia", "sepia"], ["", ""]]],
  ["nimbrel-new-entry-button", isNewEntryButtonEnabled, true, [["off", false], ["on", true], ["OFF", true], ["false", true], ["", true]]],
  ["nimbrel:notes-view", getNotesView, "inline", [["traditional", "traditional"], ["Traditional", "inline"], ["footnotes", "inline"]]],
];

describe.each(READERS)("%s", (key, read, missing, stored) => {
  it("reads its default when missing and maps every stored value", () => {
    expect(read()).toEqual(missing);
    for (const [value, expected] of stored) {
      localStorage.setItem(key, value);
      expect([value, read()]).toEqual([value, expected]);
    }
  });

  it("reads its default when local storage refuses", () => {
    localStorage.setItem(key, "off");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(read()).toEqual(missing);
  });
});

it("the writers store their texts and tell the App root; a refusing storage is no failure", () => {
  const heard: string[] = [];
  const listen = (event: Event) => heard.push(event.type);
  window.addEventListener(NEW_ENTRY_BUTTON_EVENT, listen);
  window.addEventListener(NOTES_VIEW_EVENT, listen);
  try {
    setNewEntryButtonEnabled(false);
    expect(localStorage.getItem("nimbrel-new-entry-button")).toBe("off");
    setNewEntryButtonEnabled(true);
    expect(localStorage.getItem("nimbrel-new-entry-button")).toBe("on");
    setNotesView("traditional");
    expect(localStorage.getItem("nimbrel:notes-view")).toBe("traditional");
    storeAppearance("sepia");
    expect(localStorage.getItem("nimbrel-appearance")).toBe("sepia");
    expect(heard).toEqual([NEW_ENTRY_BUTTON_EVENT, NEW_ENTRY_BUTTON_EVENT, NOTES_VIEW_EVENT]);

    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => setNotesView("inline")).not.toThrow();
    expect(heard).toHaveLength(4);
  } finally {
    window.removeEventListener(NEW_ENTRY_BUTTON_EVENT, listen);
    window.removeEventListener(NOTES_VIEW_EVENT, listen);
  }
});

describe("applyAppearance", () => {
  function systemPrefersDark(dark: boolean) {
    const matchMedia = vi.fn((query: string) => ({ matches: dark && query === "(prefers-color-scheme: dark)" }));
    window.matchMedia = matchMedia as unknown as typeof window.matchMedia;
    return matchMedia;
  }

  it.each([
    ["dark", false, "dark"],
    ["light", true, null],
    ["system", true, "dark"],
    ["system", false, null],
    ["sepia", true, "dark"],
  ])("%s with the system dark=%s sets data-theme %s", (appearance, dark, theme) => {
    // Start from the opposite theme, so that every case has to change the attribute.
    if (theme === null) document.documentElement.setAttribute("data-theme", "dark");
    systemPrefersDark(dark);
    applyAppearance(appearance);
    expect(document.documentElement.getAttribute("data-theme")).toBe(theme);
  });

  it("asks the system only when called: a later system change waits for the next call", () => {
    const matchMedia = systemPrefersDark(true);
    applyAppearance("system");
    systemPrefersDark(false);
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(matchMedia).toHaveBeenCalledTimes(1);
    applyAppearance("system");
    expect(document.documentElement.getAttribute("data-theme")).toBeNull();
  });
});
