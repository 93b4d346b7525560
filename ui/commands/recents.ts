// The palette's recently run commands, most recent first, kept across restarts in local storage.

export const RECENTS_KEY = "nimbrel:prompter-recents";
export const MAX_RECENTS = 3;

/** The stored ids in order; anything unreadable reads as no recent commands. */
export function loadRecents(): string[] {
  let stored: string | null;
  try {
    stored = window.localStorage.getItem(RECENTS_KEY);
  } catch {
    return [];
  }
  if (!stored) return [];
  try {
    const parsed: unknown = JSON.parse(stored);
    return Array.isArray(parsed) ? parsed.filter((item): item is string => typeof item === "string") : [];
  } catch {
    return [];
  }
}

export function rememberRecent(id: string): void {
  const next = [id, ...loadRecents().filter((known) => known !== id)].slice(0, MAX_RECENTS);
  try {
    window.localStorage.setItem(RECENTS_KEY, JSON.stringify(next));
  } catch {
    // A full or refused storage only costs the palette its memory.
  }
}
