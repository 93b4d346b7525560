// The chords the views and the editor answer themselves, by the id of the command each stands for.
// The command catalogue shows them on those commands and leaves them out of its own chord
// dispatch; the views match key presses against these very texts, so each chord is written once.
export const VIEW_CHORDS = {
  /** Finish writing and read the entry (the Write view; the Entry view while editing). */
  "entry.read": "mod+E",
  /** Write in the entry being read (the Entry view). */
  "entry.edit": "mod+E",
  "format.bold": "mod+B",
  "format.italic": "mod+I",
  /** Back from the entry (the Entry view). */
  "go.back": "mod+[",
} as const;
