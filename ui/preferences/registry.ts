// Every preference the user changes, as one table: its storage key, how it is read and written,
// whether Settings stores it the moment it opens, and what the palette says after changing it.
// Settings and the palette both change preferences here, and everything that shows one reads it
// through one subscription (`subscribePreferences`), which the window events and the writes made
// here drive.
import {
  APPEARANCE_KEY,
  applyAppearance,
  getAppearance,
  getNotesView,
  isNewEntryButtonEnabled,
  isReflectEngagementOn,
  isReplayRecordingOn,
  ITALIC_MARKER_KEY,
  NEW_ENTRY_BUTTON_EVENT,
  NEW_ENTRY_BUTTON_KEY,
  NOTES_VIEW_EVENT,
  NOTES_VIEW_KEY,
  PREFS_CHANGED_EVENT,
  readPreference,
  RECORD_REPLAY_KEY,
  REFLECT_ENGAGEMENT_KEY,
  setNewEntryButtonEnabled,
  setNotesView,
  storeAppearance,
  writePreference,
} from "./preferences";

export interface SettingsPreferences {
  appearance: string;
  recordReplay: boolean;
  reflectEngagement: boolean;
  underscoreItalics: boolean;
  pen: boolean;
  traditionalNotes: boolean;
}

export type PreferenceKey = keyof SettingsPreferences;

interface RowOf<K extends PreferenceKey> {
  key: K;
  storageKey: string;
  read: () => SettingsPreferences[K];
  /** Stores the value, with the window event the preference's own readers listen for, if any. */
  write: (value: SettingsPreferences[K]) => void;
  /**
   * Written back at mount and whenever the shown value changes, so the first visit stores the
   * default; a row without it is written only when the user changes it in Settings.
   */
  storedAtMount: boolean;
  /** What the palette says once its command has stored the value; none for the editor's marker. */
  notice?: (value: SettingsPreferences[K]) => string;
}

export type PreferenceRow = { [K in PreferenceKey]: RowOf<K> }[PreferenceKey];

const onOff = (on: boolean) => (on ? "on" : "off");
const saying = (on: string, off: string) => (value: boolean) => (value ? on : off);

export const PREFERENCE_ROWS: readonly PreferenceRow[] = [
  {
    key: "appearance",
    storageKey: APPEARANCE_KEY,
    read: getAppearance,
    write: (appearance) => {
      applyAppearance(appearance);
      storeAppearance(appearance);
    },
    storedAtMount: true,
    notice: (appearance) => {
      if (appearance === "system") return "Appearance matches the system";
      return appearance === "dark" ? "Dark appearance" : "Light appearance";
    },
  },
  {
    key: "recordReplay",
    storageKey: RECORD_REPLAY_KEY,
    read: isReplayRecordingOn,
    write: (on) => writePreference(RECORD_REPLAY_KEY, onOff(on)),
    storedAtMount: true,
    notice: saying("Recording the writing process", "Not recording the writing process"),
  },
  {
    key: "reflectEngagement",
    storageKey: REFLECT_ENGAGEMENT_KEY,
    read: isReflectEngagementOn,
    write: (on) => writePreference(REFLECT_ENGAGEMENT_KEY, onOff(on)),
    storedAtMount: true,
    notice: saying("Reflect responds to highlights and notes", "Reflect just shows — nothing is counted"),
  },
  {
    key: "underscoreItalics",
    storageKey: ITALIC_MARKER_KEY,
    read: () => readPreference(ITALIC_MARKER_KEY) === "_",
    write: (on) => writePreference(ITALIC_MARKER_KEY, on ? "_" : "*"),
    storedAtMount: true,
  },
  {
    key: "pen",
    storageKey: NEW_ENTRY_BUTTON_KEY,
    read: isNewEntryButtonEnabled,
    write: setNewEntryButtonEnabled,
    storedAtMount: true,
    notice: saying("The pen is back on every screen", "The pen is put away — Ctrl+N still works"),
  },
  {
    key: "traditionalNotes",
    storageKey: NOTES_VIEW_KEY,
    read: () => getNotesView() === "traditional",
    write: (on) => setNotesView(on ? "traditional" : "inline"),
    storedAtMount: false,
    notice: saying("Footnotes read traditionally — numbered, listed at the foot", "Footnotes read as inline responses"),
  },
];

export function preferenceRow<K extends PreferenceKey>(key: K): RowOf<K> {
  return PREFERENCE_ROWS.find((row) => row.key === key) as unknown as RowOf<K>;
}

// Each row pairs its key with that key's own value type; a loop over the rows cannot follow the
// pairing, so the value is handed on as the row's key read it.
export function writeRow(row: PreferenceRow, value: unknown): void {
  (row.write as (value: unknown) => void)(value);
}

// What the subscribers were last given: the same object while no value changed, as
// `useSyncExternalStore` needs.
let shown: SettingsPreferences | null = null;

/** Every preference as stored now; the same object as last time when nothing changed. */
export function preferencesSnapshot(): SettingsPreferences {
  const values: Partial<Record<PreferenceKey, unknown>> = {};
  for (const row of PREFERENCE_ROWS) values[row.key] = row.read();
  const fresh = values as SettingsPreferences;
  if (shown === null || PREFERENCE_ROWS.some((row) => shown![row.key] !== fresh[row.key])) shown = fresh;
  return shown;
}

const listeners = new Set<() => void>();
const WINDOW_EVENTS = [PREFS_CHANGED_EVENT, NEW_ENTRY_BUTTON_EVENT, NOTES_VIEW_EVENT];

function notify(): void {
  for (const listener of [...listeners]) listener();
}

/** Calls `listener` after every change made here and on every preference event of the window. */
export function subscribePreferences(listener: () => void): () => void {
  if (listeners.size === 0) for (const name of WINDOW_EVENTS) window.addEventListener(name, notify);
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) for (const name of WINDOW_EVENTS) window.removeEventListener(name, notify);
  };
}

/** Stores one preference as its row writes it and tells the subscribers. */
export function setPreference<K extends PreferenceKey>(key: K, value: SettingsPreferences[K]): void {
  preferenceRow(key).write(value);
  notify();
}

/**
 * A preference command of the palette: stores the value, announces the change on the window (so
 * an open Settings page reads all of them again) and answers what the palette says about it.
 */
export function changeFromPalette<K extends PreferenceKey>(key: K, value: SettingsPreferences[K]): string {
  setPreference(key, value);
  window.dispatchEvent(new Event(PREFS_CHANGED_EVENT));
  return preferenceRow(key).notice?.(value) ?? "";
}

type SwitchKey = { [K in PreferenceKey]: SettingsPreferences[K] extends boolean ? K : never }[PreferenceKey];

/** A palette switch: stores the opposite of the stored value; answers what the palette says. */
export function flipFromPalette(key: SwitchKey): string {
  return changeFromPalette(key, !preferenceRow(key).read());
}
