// The preferences as the interface shows them, read through the one subscription of the table: a
// component that shows one is drawn again when it changes, whoever changed it.
import { useCallback, useSyncExternalStore } from "react";
import {
  preferenceRow,
  preferencesSnapshot,
  subscribePreferences,
  type PreferenceKey,
  type SettingsPreferences,
} from "./registry";

/** Every preference; a new object only when one of them changed. */
export function usePreferences(): SettingsPreferences {
  return useSyncExternalStore(subscribePreferences, preferencesSnapshot);
}

/** One preference: its reader is drawn again only when this one changes. */
export function usePreference<K extends PreferenceKey>(key: K): SettingsPreferences[K] {
  const read = useCallback(() => preferenceRow(key).read(), [key]);
  return useSyncExternalStore(subscribePreferences, read);
}
