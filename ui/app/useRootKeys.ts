// The root's keys, claimed at the root level of the one key registry, and the host menu: chords
// and menu items run their command; while a journal is open, Ctrl+K toggles the palette, Escape
// steps back from Settings or returns to the draft from a reading screen, and typing on the first
// screen starts an entry.
import { useEffect } from "react";
import { commandForMenu, handleChordKeydown, type RunCommand } from "../commands/commands";
import { listen } from "../host/bridge";
import { chordMatches, parseChord } from "../host/chords";
import { MENU_EVENT } from "../host/windowEvents";
import { claimKeys } from "../host/windowKeys";
import type { View } from "./navigation";
import type { AppPhase } from "./phase";
import { useLatest } from "../react/useLatest";

export interface RootKeyState {
  view: View;
  paletteOpen: boolean;
  docOpen: boolean;
  onboardingShown: boolean;
  draftHasContent: boolean;
  typeToStart: boolean;
}

export interface RootKeyActions {
  runCommand: RunCommand;
  togglePalette: () => void;
  back: () => void;
  returnToDraft: () => void;
  startDraft: (text: string) => void;
}

function isTextTarget(target: EventTarget | null, editableToo: boolean): boolean {
  if (!(target instanceof Element)) return false;
  const tag = target.tagName;
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return true;
  return editableToo && target instanceof HTMLElement && target.isContentEditable;
}

// The palette is no command of the catalogue, so its chord is written here, in the same notation.
const PALETTE_CHORD = parseChord("mod+K");

function isPaletteKey(event: KeyboardEvent): boolean {
  return chordMatches(PALETTE_CHORD, event);
}

/** What a key pressed while a journal is open does at the root, if anything. */
export function rootKeyEffect(event: KeyboardEvent, state: RootKeyState): "palette" | "back" | "draft" | "start" | null {
  if (isPaletteKey(event)) return "palette";
  if (event.defaultPrevented || state.docOpen) return null;
  const reading = state.view === "timeline" || state.view === "nimbrel" || state.view === "reflection";
  const quiet = reading && !state.paletteOpen && !state.onboardingShown;
  if (event.key === "Escape") {
    if (state.view === "settings" && !isTextTarget(event.target, false)) return "back";
    if (quiet && state.draftHasContent && !event.isComposing && !isTextTarget(event.target, true)) return "draft";
    return null;
  }
  const typed = event.key.length === 1 && event.key !== " " && !event.metaKey && !event.ctrlKey && !event.isComposing;
  return quiet && state.typeToStart && typed && !isTextTarget(event.target, true) ? "start" : null;
}

export function useRootKeys(phase: AppPhase, readState: () => RootKeyState, actions: RootKeyActions): void {
  const latest = useLatest({ phase, readState, actions });

  useEffect(
    () =>
      listen<unknown>(MENU_EVENT, (event) => {
        const id = commandForMenu(event.payload);
        if (id) latest().actions.runCommand(id, "menu");
      }),
    [latest],
  );

  // The root's chords act in every phase; its other keys only while a journal is open. It is
  // asked before the views, whose keys it leaves alone.
  useEffect(
    () =>
      claimKeys(
        (event) => {
          const { phase: current, readState: state, actions: act } = latest();
          if (handleChordKeydown(event, (id) => act.runCommand(id, "chord"))) return true;
          if (current !== "ready") return false;
          const effect = rootKeyEffect(event, state());
          if (effect === null) return false;
          if (effect === "back") {
            act.back();
            return true;
          }
          event.preventDefault();
          if (effect === "palette") {
            event.stopPropagation();
            act.togglePalette();
          } else if (effect === "draft") act.returnToDraft();
          else act.startDraft(event.key);
          return true;
        },
        { level: "root" },
      ),
    [latest],
  );
}
