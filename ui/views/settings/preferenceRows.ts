// The preferences the Settings page shows, as one table: how each is read from storage, how it is
// written back, and whether the page stores it the moment it opens. One hook holds the shown
// values, writes them back and rereads them all when a command changes storage meanwhile.
import { useCallback, useEffect, useRef, useState } from "react";
import { ITALIC_MARKER_KEY } from "../../editor/formatting";
import { RECORD_REPLAY_KEY, isReplayRecordingOn } from "../../journal/replayRecorder";
import { REFLECT_ENGAGEMENT_KEY, isReflectEngagementOn } from "../../reflect/engagementPreference";
import {
  PREFS_CHANGED_EVENT,
  applyAppearance,
  getAppearance,
  getNotesView,
  isNewEntryButtonEnabled,
  readPreference,
  setNewEntryButtonEnabled,
  setNotesView,
  storeAppearance,
  writePreference,
} from "../../preferences/preferences";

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
  read: () => SettingsPreferences[K];
  write: (value: SettingsPreferences[K]) => void;
  /**
   * Written back at mount and whenever the shown value changes, so the first visit stores the
   * default; a row without it is written only when the user changes it here.
   */
  storedAtMount: boolean;
}

type PreferenceRow = { [K in PreferenceKey]: RowOf<K> }[PreferenceKey];

const onOff = (on: boolean) => (on ? "on" : "off");

export const PREFERENCE_ROWS: readonly PreferenceRow[] = [
  {
    key: "appearance",
    read: getAppearance,
    write: (appearance) => {
      applyAppearance(appearance);
      storeAppearance(appearance);
    },
    storedAtMount: true,
  },
  {
    key: "recordReplay",
    read: isReplayRecordingOn,
    write: (on) => writePreference(RECORD_REPLAY_KEY, onOff(on)),
    storedAtMount: true,
  },
  {
    key: "reflectEngagement",
    read: isReflectEngagementOn,
    write: (on) => writePreference(REFLECT_ENGAGEMENT_KEY, onOff(on)),
    storedAtMount: true,
  },
  {
    key: "underscoreItalics",
    read: () => readPreference(ITALIC_MARKER_KEY) === "_",
    write: (on) => writePreference(ITALIC_MARKER_KEY, on ? "_" : "*"),
    storedAtMount: true,
  },
  { key: "pen", read: isNewEntryButtonEnabled, write: setNewEntryButtonEnabled, storedAtMount: true },
  {
    key: "traditionalNotes",
    read: () => getNotesView() === "traditional",
    write: (on) => setNotesView(on ? "traditional" : "inline"),
    storedAtMount: false,
  },
];

// Each row pairs its key with that key's own value type; a loop over the rows cannot follow the
// pairing, so the value is handed on as the row's key read it.
function writeValue(row: PreferenceRow, value: unknown): void {
  (row.write as (value: unknown) => void)(value);
}

function readAll(): SettingsPreferences {
  const values: Partial<Record<PreferenceKey, unknown>> = {};
  for (const row of PREFERENCE_ROWS) values[row.key] = row.read();
  return values as SettingsPreferences;
}

export type SetPreference = <K extends PreferenceKey>(key: K, value: SettingsPreferences[K]) => void;

export function useSettingsPreferences(): [SettingsPreferences, SetPreference] {
  const [values, setValues] = useState(readAll);
  const written = useRef<SettingsPreferences | null>(null);

  // Every stored-at-mount value shown is written back at once, so a change here takes effect
  // everywhere and the first visit stores the defaults.
  useEffect(() => {
    const before = written.current;
    written.current = values;
    for (const row of PREFERENCE_ROWS) {
      if (row.storedAtMount && (before === null || before[row.key] !== values[row.key])) writeValue(row, values[row.key]);
    }
  }, [values]);

  // The palette's preference commands change storage while the page is open.
  useEffect(() => {
    const reread = () => setValues(readAll());
    window.addEventListener(PREFS_CHANGED_EVENT, reread);
    return () => window.removeEventListener(PREFS_CHANGED_EVENT, reread);
  }, []);

  const set = useCallback<SetPreference>((key, value) => {
    setValues((shown) => ({ ...shown, [key]: value }));
    const row = PREFERENCE_ROWS.find((candidate) => candidate.key === key);
    if (row && !row.storedAtMount) writeValue(row, value);
  }, []);

  return [values, set];
}
