// Keyboard chords as a table: each entry names a chord in the interface's chord notation
// ("mod+" and one key as written, "mod" being the shortcut modifier Ctrl, with "shift+" before
// the key where Shift is part of the chord) and what it does. Chords compare without regard to
// case, so "mod+Z" and "mod+z" are one chord; a table must not hold one chord twice.
import { hasModKey } from "../host/platform";

export interface Keybinding<Action> {
  chord: string;
  action: Action;
  /** Left to the input method while it composes text. */
  notWhileComposing?: boolean;
}

interface ChordKeyEvent {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** The chord a key press makes, lower-cased, or null when the shortcut modifier is not held alone (Alt joins no chord). */
export function chordOfEvent(event: ChordKeyEvent): string | null {
  if (!hasModKey(event) || event.altKey) return null;
  return `mod+${event.shiftKey ? "shift+" : ""}${event.key.toLowerCase()}`;
}

export function sameChord(a: string, b: string): boolean {
  return a.toLowerCase() === b.toLowerCase();
}

/** The binding a key press runs, or null; bindings the input method holds back are skipped while composing. */
export function bindingForEvent<Action>(
  keymap: readonly Keybinding<Action>[],
  event: ChordKeyEvent,
  composing: boolean,
): Keybinding<Action> | null {
  const chord = chordOfEvent(event);
  if (chord === null) return null;
  return keymap.find((binding) => sameChord(binding.chord, chord) && !(composing && binding.notWhileComposing)) ?? null;
}

/** Every chord that more than one entry of the table binds (compared without regard to case). */
export function duplicateChords(keymap: readonly { chord: string }[]): string[] {
  const seen = new Set<string>();
  const repeated = new Set<string>();
  for (const { chord } of keymap) {
    const key = chord.toLowerCase();
    if (seen.has(key)) repeated.add(chord);
    seen.add(key);
  }
  return [...repeated];
}
