// What a key press does in the Entry view, in either mode: Ctrl+[ goes back whatever is open;
// Ctrl+E switches between reading and writing unless something is open over the text; Escape
// closes the first open thing, then leaves writing, then goes back.
import { chordMatches, parseChord } from "../../host/chords";
import { VIEW_CHORDS } from "../../host/viewChords";

const BACK_CHORD = parseChord(VIEW_CHORDS["go.back"]);
// Reading and writing share one chord, each mode answering with its own command.
const READ_CHORD = parseChord(VIEW_CHORDS["entry.read"]);
const EDIT_CHORD = parseChord(VIEW_CHORDS["entry.edit"]);

export interface EntryKeyState {
  editing: boolean;
  menuOpen: boolean;
  dateEditing: boolean;
  lightboxOpen: boolean;
  pillShown: boolean;
  drawerOpen: boolean;
  deleteEntryAsked: boolean;
  deleteReplaysAsked: boolean;
}

export type EntryKeyEffect =
  | "back"
  | "toggle-edit"
  | "close-pill"
  | "close-lightbox"
  | "close-menu"
  | "cancel-delete-entry"
  | "cancel-delete-replays"
  | "close-drawer"
  | "leave-edit";

export interface EntryKeyAnswer {
  effect: EntryKeyEffect;
  /** The press was a chord of this view, whose default is kept from the engine. */
  chord: boolean;
}

function escapeEffect(state: EntryKeyState): EntryKeyEffect {
  if (state.pillShown) return "close-pill";
  if (state.lightboxOpen) return "close-lightbox";
  if (state.menuOpen) return "close-menu";
  if (state.deleteEntryAsked) return "cancel-delete-entry";
  if (state.deleteReplaysAsked) return "cancel-delete-replays";
  if (!state.editing) return "back";
  return state.drawerOpen ? "close-drawer" : "leave-edit";
}

export function entryKeyEffect(event: KeyboardEvent, state: EntryKeyState): EntryKeyAnswer | null {
  if (chordMatches(BACK_CHORD, event)) return { effect: "back", chord: true };
  if (chordMatches(state.editing ? READ_CHORD : EDIT_CHORD, event)) {
    const asked = state.deleteEntryAsked || state.deleteReplaysAsked;
    if (state.menuOpen || state.dateEditing || state.lightboxOpen || state.pillShown || asked) return null;
    return { effect: "toggle-edit", chord: true };
  }
  if (event.key !== "Escape" || event.isComposing) return null;
  return { effect: escapeEffect(state), chord: false };
}
