// What the Entry view is given and tells the root about itself, and where a click in reading mode
// landed.
import type { TextContext } from "../../journal/foldMap";
import type { EntryMeta } from "../../journal/journalIndex";
import type { NotesView } from "../../preferences/preferences";

export interface EntryViewProps {
  meta: EntryMeta;
  onBack: () => void;
  onWatchReplay?: () => void;
  flashSentence?: string;
  onFlashHandled?: () => void;
  onSurfaceState?: (state: EntrySurfaceState) => void;
  notesView?: NotesView;
}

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
