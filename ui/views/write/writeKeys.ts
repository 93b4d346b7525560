// What a key press does in the Write view: Ctrl+E finishes unless something is open over the
// text; Escape closes the first open thing (menu, drawer, the photo-date offer) or finishes.
import { chordMatches, parseChord } from "../../host/chords";
import { VIEW_CHORDS } from "../../host/viewChords";

const FINISH_CHORD = parseChord(VIEW_CHORDS["entry.read"]);

export interface WriteKeyState {
  menuOpen: boolean;
  drawerOpen: boolean;
  offerShown: boolean;
  dateEditing: boolean;
}

export type WriteKeyEffect = "done" | "close-menu" | "close-drawer" | "decline-offer";

export interface WriteKeyAnswer {
  effect: WriteKeyEffect;
  /** The press was a chord of this view, whose default is kept from the engine. */
  chord: boolean;
}

export function writeKeyEffect(event: KeyboardEvent, state: WriteKeyState): WriteKeyAnswer | null {
  if (chordMatches(FINISH_CHORD, event)) {
    if (state.menuOpen || state.drawerOpen || state.offerShown || state.dateEditing) return null;
    return { effect: "done", chord: true };
  }
  if (event.key !== "Escape" || event.isComposing) return null;
  if (state.menuOpen) return { effect: "close-menu", chord: false };
  if (state.drawerOpen) return { effect: "close-drawer", chord: false };
  if (state.offerShown) return { effect: "decline-offer", chord: false };
  return state.dateEditing ? null : { effect: "done", chord: false };
}
