// The theme the window starts in. The host paints the window and its web view in the background of
// the theme the interface last showed, from their first frame, long before the page paints; the
// interface keeps that theme in the settings store (as "windowTheme", "light" or "dark") whenever
// the one it shows differs from what the store holds.
import { openSettingsStore, startData } from "./folders";

export const WINDOW_THEME_KEY = "windowTheme";

export type WindowTheme = "light" | "dark";

// What the store holds as far as this page knows; the host paints "light" for nothing stored.
let stored: string | undefined;

function storedAtStart(): string {
  const value = startData()?.[WINDOW_THEME_KEY];
  return typeof value === "string" ? value : "light";
}

export function noteWindowTheme(theme: WindowTheme): void {
  stored ??= storedAtStart();
  if (theme === stored) return;
  stored = theme;
  openSettingsStore()
    .then((store) => store.set(WINDOW_THEME_KEY, theme))
    .catch(() => {
      // The next start only begins in the other theme's colours; try again at the next change.
      stored = undefined;
    });
}
