// The user's interface preferences: text values in the web engine's local storage, read at every
// use, where a missing key or any value not listed reads as the default. Every key is here; the
// recorder, Reflect and the editor hand theirs on under their own names too.
import { noteWindowTheme } from "../host/windowTheme";

export const APPEARANCE_KEY = "nimbrel-appearance";
export const NEW_ENTRY_BUTTON_KEY = "nimbrel-new-entry-button";
export const NEW_ENTRY_BUTTON_EVENT = "nimbrel:new-entry-button";
export const NOTES_VIEW_KEY = "nimbrel:notes-view";
export const NOTES_VIEW_EVENT = "nimbrel:notes-view";
export const PREFS_CHANGED_EVENT = "nimbrel:prefs-changed";
export const RECORD_REPLAY_KEY = "nimbrel:record-replay";
export const REFLECT_ENGAGEMENT_KEY = "nimbrel:reflect-engagement";
export const ITALIC_MARKER_KEY = "nimbrel:italic-marker";

export type Appearance = "light" | "dark" | "system";
export type NotesView = "inline" | "traditional";

// Local storage can refuse (a private mode, a full quota); a preference then reads as its default
// and a change simply does not stick.
export function readPreference(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writePreference(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Nothing to keep it in: the choice lasts for this moment only.
  }
}

/** The stored appearance, or "system" when none is stored; the stored text is returned unchecked. */
export function getAppearance(): string {
  return readPreference(APPEARANCE_KEY) ?? "system";
}

/** Stores the appearance as given; `applyAppearance` shows it. */
export function storeAppearance(appearance: string): void {
  writePreference(APPEARANCE_KEY, appearance);
}

/**
 * Sets the root element's `data-theme` for the appearance. "system" (and anything unknown) asks the
 * engine at this moment; no listener is kept, so a later system change shows at the next call. The
 * theme shown is noted for the host, which starts the next window in its colours.
 */
export function applyAppearance(appearance: string): void {
  const root = document.documentElement;
  let dark: boolean;
  if (appearance === "dark") dark = true;
  else if (appearance === "light") dark = false;
  else dark = typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
  if (dark) root.setAttribute("data-theme", "dark");
  else root.removeAttribute("data-theme");
  noteWindowTheme(dark ? "dark" : "light");
}

export function isNewEntryButtonEnabled(): boolean {
  return readPreference(NEW_ENTRY_BUTTON_KEY) !== "off";
}

export function setNewEntryButtonEnabled(enabled: boolean): void {
  writePreference(NEW_ENTRY_BUTTON_KEY, enabled ? "on" : "off");
  window.dispatchEvent(new Event(NEW_ENTRY_BUTTON_EVENT));
}

export function getNotesView(): NotesView {
  return readPreference(NOTES_VIEW_KEY) === "traditional" ? "traditional" : "inline";
}

export function setNotesView(value: NotesView): void {
  writePreference(NOTES_VIEW_KEY, value);
  window.dispatchEvent(new Event(NOTES_VIEW_EVENT));
}

// These three read the global storage itself, not the window's: the recorder, Reflect and the editor
// also run where there is no window.
export function isReplayRecordingOn(): boolean {
  try {
    return localStorage.getItem(RECORD_REPLAY_KEY) !== "off";
  } catch {
    return true;
  }
}

/** Whether Reflect responds to highlights, notes and dislikes at all: on unless switched off. */
export function isReflectEngagementOn(): boolean {
  try {
    return localStorage.getItem(REFLECT_ENGAGEMENT_KEY) !== "off";
  } catch {
    return true;
  }
}

/** The marker the italic command writes, read at every use so a change in Settings applies at once. */
export function italicMarker(): "_" | "*" {
  try {
    return globalThis.localStorage?.getItem(ITALIC_MARKER_KEY) === "_" ? "_" : "*";
  } catch {
    return "*";
  }
}
