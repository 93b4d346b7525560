// The preferences the Settings page shows, as views of the one preference table: the page draws
// the stored values, stores the ones it stores at mount, and writes a change at once.
import { useCallback, useEffect, useRef } from "react";
import {
  setPreference,
  writeRow,
  PREFERENCE_ROWS,
  type PreferenceKey,
  type SettingsPreferences,
} from "../../preferences/registry";
import { usePreferences } from "../../preferences/usePreferences";

export { PREFERENCE_ROWS, type PreferenceKey, type SettingsPreferences } from "../../preferences/registry";

export type SetPreference = <K extends PreferenceKey>(key: K, value: SettingsPreferences[K]) => void;

export function useSettingsPreferences(): [SettingsPreferences, SetPreference] {
  const values = usePreferences();
  const written = useRef<SettingsPreferences | null>(null);

  // Every stored-at-mount value shown is written back once it is shown, so the first visit stores
  // the defaults, and a value the palette changed meanwhile is stored again.
  useEffect(() => {
    const before = written.current;
    written.current = values;
    for (const row of PREFERENCE_ROWS) {
      if (row.storedAtMount && (before === null || before[row.key] !== values[row.key])) writeRow(row, values[row.key]);
    }
  }, [values]);

  // A change made on the page is written here, once: the write-back above is told it is done.
  const set = useCallback<SetPreference>((key, value) => {
    if (written.current) written.current = { ...written.current, [key]: value };
    setPreference(key, value);
  }, []);

  return [values, set];
}
