// Keyboard chords in the interface's one notation: modifier names and then one key, joined by
// "+", such as "mod+N", "mod+,", "mod+[" or "mod+shift+z". "mod" is the shortcut modifier (Ctrl
// without Meta on this platform); "shift" and "alt" are the other two that may be named. The key
// is compared without regard to case, so a chord still answers with Caps Lock on.

export interface Chord {
  mod: boolean;
  shift: boolean;
  alt: boolean;
  /** The key as written after the last "+", lower-cased. */
  key: string;
}

export interface ChordKeyEvent {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const MODIFIERS = new Set(["mod", "shift", "alt"]);

/** Parses a chord; throws on an unknown modifier or a missing key, which are mistakes of a table. */
export function parseChord(chord: string): Chord {
  // The key itself may be "+", written "mod++": the key is everything after the last separator
  // that follows a modifier name.
  const parsed: Chord = { mod: false, shift: false, alt: false, key: "" };
  let rest = chord;
  for (;;) {
    const plus = rest.indexOf("+");
    if (plus <= 0) break;
    const name = rest.slice(0, plus).toLowerCase();
    if (!MODIFIERS.has(name)) break;
    if (name === "mod") parsed.mod = true;
    else if (name === "shift") parsed.shift = true;
    else parsed.alt = true;
    rest = rest.slice(plus + 1);
  }
  if (rest.length === 0) throw new Error(`the chord "${chord}" names no key`);
  if (rest.length > 1 && rest.includes("+")) throw new Error(`the chord "${chord}" has an unknown modifier`);
  parsed.key = rest.toLowerCase();
  return parsed;
}

/**
 * Whether a key event is exactly this chord: every named modifier held and no other one (Meta is
 * never part of a chord here), and the key equal without regard to case.
 */
export function chordMatches(chord: string | Chord, event: ChordKeyEvent): boolean {
  const wanted = typeof chord === "string" ? parseChord(chord) : chord;
  if (event.metaKey) return false;
  if (event.ctrlKey !== wanted.mod || event.shiftKey !== wanted.shift || event.altKey !== wanted.alt) return false;
  return event.key.toLowerCase() === wanted.key;
}

/** A chord's canonical text, for comparing two chords: "mod+shift+alt+key", key lower-cased. */
export function normalizeChord(chord: string): string {
  const parsed = parseChord(chord);
  return [parsed.mod && "mod", parsed.shift && "shift", parsed.alt && "alt", parsed.key].filter(Boolean).join("+");
}

/** The chord as shown to the user: "mod+N" reads "Ctrl+N", "mod+shift+z" reads "Ctrl+Shift+z". */
export function formatChord(chord: string): string {
  return chord.replace(/^((?:mod|shift|alt)\+)+/i, (prefix) =>
    prefix
      .split("+")
      .filter(Boolean)
      .map((name) => ({ mod: "Ctrl+", shift: "Shift+", alt: "Alt+" })[name.toLowerCase() as "mod" | "shift" | "alt"])
      .join(""),
  );
}
