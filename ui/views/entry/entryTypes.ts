// What the Entry view tells the root about itself, and where a click in reading mode landed.
import type { TextContext } from "../../journal/foldMap";

export interface EntrySurfaceState {
  editing: boolean;
  hasReplays: boolean;
  hasPhotos: boolean;
  hasNotes: boolean;
}

export interface ClickPlacement {
  clientX: number;
  clientY: number;
  contentX: number;
  contentY: number;
  contentHeight: number;
  textContext: TextContext | null;
}

export interface HighlightPill {
  x: number;
  y: number;
  mode: "add" | "remove";
  a: number;
  b: number;
}
