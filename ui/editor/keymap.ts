// Key chords as a table, in the interface's one chord notation (`host/chords.ts`: "mod+Z",
// "mod+shift+Z"), each naming what it does: the form the command catalogue's chords take too. A
// table must not hold one chord twice (compared as `normalizeChord` writes them).
import { chordMatches, normalizeChord, parseChord, type ChordKeyEvent } from "../host/chords";

export interface Keybinding<Action> {
  chord: string;
  action: Action;
  /** Left to the input method while it composes text. */
  notWhileComposing?: boolean;
}

/** The binding a key press runs, or null; bindings the input method holds back are skipped while composing. */
export function bindingForEvent<Action>(
  keymap: readonly Keybinding<Action>[],
  event: ChordKeyEvent,
  composing: boolean,
): Keybinding<Action> | null {
  return (
    keymap.find((binding) => !(composing && binding.notWhileComposing) && chordMatches(parseChord(binding.chord), event)) ?? null
  );
}

/** Every chord that more than one entry of the table binds, as the later entries write it. */
export function duplicateChords(keymap: readonly { chord: string }[]): string[] {
  const seen = new Set<string>();
  const repeated: string[] = [];
  for (const { chord } of keymap) {
    const normal = normalizeChord(chord);
    if (seen.has(normal)) repeated.push(chord);
    seen.add(normal);
  }
  return repeated;
}
