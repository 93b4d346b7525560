// The Write view on the root's draft: this host alone follows the draft, so a keystroke renders
// the Write view again and not the root around it.
import { useEffect, useSyncExternalStore } from "react";
import type { DraftState } from "../journal/draftState";
import { draftHasContent, withPhotosSaved } from "../journal/draftState";
import type { DraftStore } from "./draft";
import { Entry, Write } from "./lazyScreens";

const SAVE_FAILED_NOTICE_MS = 6000;

function withStop(text: string): string {
  return /[.?!…]$/.test(text) ? text : `${text}.`;
}

interface DraftWriteViewProps {
  store: DraftStore;
  onDone: () => void;
  showNotice: (text: string, durationMs?: number) => void;
}

export function DraftWriteView({ store, onDone, showNotice }: DraftWriteViewProps) {
  const draftState = useSyncExternalStore(store.subscribe, store.get);
  // Done shows what was written in the Entry view: once the draft has something to show, that
  // view's code is fetched (if the background fetching has not come to it yet), so that Done
  // never waits for it.
  const hasContent = draftHasContent(draftState);
  useEffect(() => {
    if (hasContent) void Entry.preload();
  }, [hasContent]);
  // A view that is going away (its save on leaving) may still report; what it reports belongs to
  // its own draft only.
  const draftId = draftState.draft.id;
  const ofThisDraft = (update: (state: DraftState) => DraftState) =>
    store.update((state) => (state.draft.id === draftId ? update(state) : state));
  return (
    <Write.View
      key={draftId}
      draft={draftState.draft}
      filename={draftState.filename}
      pendingPhotos={draftState.pendingPhotos}
      onDraftChange={(draft) => ofThisDraft((state) => ({ ...state, draft }))}
      onPhotosAdded={(photos) => ofThisDraft((state) => ({ ...state, pendingPhotos: [...state.pendingPhotos, ...photos] }))}
      onPhotosSaved={(photos) => ofThisDraft((state) => withPhotosSaved(state, photos))}
      onPendingPhotosSet={(pendingPhotos) => ofThisDraft((state) => ({ ...state, pendingPhotos }))}
      onFilenameChange={(filename) => ofThisDraft((state) => ({ ...state, filename }))}
      onSaveFailed={(message) =>
        showNotice(`Not saved — ${withStop(message)} The text stays here and is saved with your next change.`, SAVE_FAILED_NOTICE_MS)
      }
      onDone={onDone}
    />
  );
}
