// What the Write view is given: the root's draft and the callbacks that report every change.
import type { Entry } from "../../journal/entryFormat";
import type { PendingPhoto } from "../../journal/photos";

export interface WriteViewProps {
  draft: Entry;
  filename: string;
  pendingPhotos: PendingPhoto[];
  onDraftChange: (draft: Entry) => void;
  onPhotosAdded: (photos: PendingPhoto[]) => void;
  /** The pending photos named here were written; the draft's photos become `photos`. */
  onPhotosSaved: (photos: string[]) => void;
  onPendingPhotosSet: (photos: PendingPhoto[]) => void;
  onDone: () => void;
  /**
   * The draft's file name was taken by another entry file by the time of its first save (two
   * entries begun in the same second); the draft moves to this free name.
   */
  onFilenameChange?: (filename: string) => void;
  /** An autosave failed with this message; the draft stays in the editor. */
  onSaveFailed?: (message: string) => void;
}
