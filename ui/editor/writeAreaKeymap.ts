// The chords the editor handles itself. The App root's chord dispatch never sees them: the
// catalogue marks bold and italic as handled by their own view, and undo has no command.
import { VIEW_CHORDS } from "../host/viewChords";
import type { Keybinding } from "./keymap";

export type WriteAreaAction = "undo" | "redo" | "bold" | "italic";

export const WRITE_AREA_KEYMAP: readonly Keybinding<WriteAreaAction>[] = [
  { chord: "mod+Z", action: "undo", notWhileComposing: true },
  { chord: "mod+shift+Z", action: "redo", notWhileComposing: true },
  { chord: "mod+Y", action: "redo", notWhileComposing: true },
  { chord: VIEW_CHORDS["format.bold"], action: "bold" },
  { chord: VIEW_CHORDS["format.italic"], action: "italic" },
];
