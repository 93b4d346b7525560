// What the Entry view is given and tells the root about itself, and where a click in reading mode
// landed.
import type { TextContext } from "../../journal/pageContext";
import type { EntryMeta } from "../../journal/journalIndex";
import type { PendingPhoto } from "../../journal/photos";
import type { NotesView } from "../../preferences/preferences";
import type { PhotoUrls } from "../editing/usePhotoUrls";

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

/** An entry's photos as its plate and its drawer show them. */
export interface ShownPhotos {
  photos: readonly string[];
  pending: readonly PendingPhoto[];
  urls: Pick<PhotoUrls, "saved" | "pending">;
  /** The names the body references. */
  placed: ReadonlySet<string>;
}
