// The draft of a new entry as the App root holds it while the Write view reports changes: the
// entry, its file name (fixed with the draft) and the photos added but not yet written.
import { entryFilename, newId, nowLocalIso, type Entry } from "./entryFormat";
import type { PendingPhoto } from "./photos";

export interface DraftState {
  draft: Entry;
  filename: string;
  pendingPhotos: PendingPhoto[];
}

/** A fresh, empty entry written now. */
export function newDraft(): Entry {
  const now = nowLocalIso();
  return { id: newId(), created: now, modified: now, source: "written", photos: [], body: "" };
}

/** A new draft with its file name and no pending photos; `body` starts it with text. */
export function freshDraftState(body = ""): DraftState {
  const draft = { ...newDraft(), body };
  return { draft, filename: entryFilename(draft.created), pendingPhotos: [] };
}

/**
 * A save wrote the draft with `photos` as its photo list. Only the pending photos it wrote leave
 * the pending list: one added while the save was writing waits for the next save.
 */
export function withPhotosSaved(state: DraftState, photos: readonly string[]): DraftState {
  const written = new Set(photos);
  return {
    ...state,
    draft: { ...state.draft, photos: [...photos] },
    pendingPhotos: state.pendingPhotos.filter((photo) => !written.has(photo.filename)),
  };
}

/** Whether Done has something to show: text that is not blank, or any photo. */
export function draftHasContent(state: DraftState): boolean {
  return state.draft.body.trim() !== "" || state.draft.photos.length > 0 || state.pendingPhotos.length > 0;
}
