// The photo drawer in the Entry view's edit form: every photo whose address has loaded, placed or
// not, saved ones first, the ones not yet saved marked so; nothing until one has loaded.
import type { PendingPhoto } from "../../journal/photos";
import { PhotoDrawer } from "../editing/PhotoDrawer";
import type { ShownPhotos } from "./entryTypes";

export interface EntryPhotoDrawerProps extends ShownPhotos {
  failure?: string | null;
  onPlace: (name: string) => void;
  onRemoveSaved: (name: string) => void;
  onRemovePending: (photo: PendingPhoto) => void;
  onClose: () => void;
}

export function EntryPhotoDrawer({ photos, pending, urls, ...actions }: EntryPhotoDrawerProps) {
  const saved = photos.filter((name) => urls.saved.has(name)).map((name) => ({ name, url: urls.saved.get(name) }));
  const unsaved = pending.filter((photo) => urls.pending.has(photo)).map((photo) => ({ photo, url: urls.pending.get(photo) }));
  if (saved.length + unsaved.length === 0) return null;
  return <PhotoDrawer saved={saved} pending={unsaved} stripClassName="photo-strip photo-strip--entry" markPending {...actions} />;
}
