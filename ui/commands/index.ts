// What the App root uses of the command layer, in one place.
export * from "./commands";
export * from "./events";
export * from "./recents";
export { buildPaletteGroups, compareTitles, type PaletteGroup, type PaletteRow } from "./paletteRows";
export { Prompter, type PrompterProps } from "./Prompter";
export { DocOverlay, type DocOverlayProps } from "./DocOverlay";
export { DOCS, isHelpDocId, type HelpDoc } from "../help/docs";
export { chordMatches, parseChord, type Chord, type ChordKeyEvent } from "../host/chords";
