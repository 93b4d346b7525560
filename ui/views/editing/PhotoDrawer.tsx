// The drawer of an entry's photos while it is being written: the saved photos, then the pending
// ones, each placed at the caret by a click and removed by its ×. The Write view and the Entry
// view's edit mode both show it.
import type { PendingPhoto } from "../../journal/photos";

export interface DrawerSavedPhoto {
  name: string;
  url: string | undefined;
}

export interface DrawerPendingPhoto {
  photo: PendingPhoto;
  url: string | undefined;
}

export interface PhotoDrawerProps {
  saved: readonly DrawerSavedPhoto[];
  pending: readonly DrawerPendingPhoto[];
  /** The names the body references. */
  placed: ReadonlySet<string>;
  /** The strip's classes: the Entry view's strip has its own padding. */
  stripClassName?: string;
  /** Marks each pending photo "Not yet saved" (the Entry view, whose entry already has a file). */
  markPending?: boolean;
  /** Why the last removal of a saved photo did not happen. */
  failure?: string | null;
  onPlace: (name: string) => void;
  onRemoveSaved: (name: string) => void;
  onRemovePending: (photo: PendingPhoto) => void;
  onClose: () => void;
}

export function PhotoDrawer(props: PhotoDrawerProps) {
  const { placed } = props;
  return (
    <div className="photo-drawer">
      <div className="photo-drawer__head">
        <span className="photo-drawer__title">Photos</span>
        <button type="button" className="photo-drawer__close" aria-label="Close photos" onClick={props.onClose}>
          ×
        </button>
      </div>
      <div className={props.stripClassName ?? "photo-strip"}>
        {props.saved.map(({ name, url }, at) => (
          <div className="photo-strip__item" key={`saved-${name}`}>
            <img
              className="photo-strip__thumb photo-strip__thumb--placeable"
              src={url}
              alt={`Photo ${at + 1}`}
              title="Place in text at the cursor"
              onClick={() => props.onPlace(name)}
            />
            {placed.has(name) && <span className="photo-strip__placed-badge" aria-label="Placed in text" />}
            <button
              type="button"
              className="photo-strip__remove"
              aria-label={`Remove photo ${at + 1}`}
              onClick={() => props.onRemoveSaved(name)}
            >
              ×
            </button>
          </div>
        ))}
        {props.pending.map(({ photo, url }, at) => (
          <div className="photo-strip__item photo-strip__item--pending" key={`pending-${photo.filename}`}>
            <img
              className="photo-strip__thumb photo-strip__thumb--placeable"
              src={url}
              alt={`Pending photo ${at + 1}`}
              title="Place in text at the cursor"
              onClick={() => props.onPlace(photo.filename)}
            />
            {props.markPending && <span className="photo-strip__pending-badge" aria-label="Not yet saved" />}
            {placed.has(photo.filename) && <span className="photo-strip__placed-badge" aria-label="Placed in text" />}
            <button
              type="button"
              className="photo-strip__remove"
              aria-label={`Remove pending photo ${at + 1}`}
              onClick={() => props.onRemovePending(photo)}
            >
              ×
            </button>
          </div>
        ))}
      </div>
      {props.failure && (
        <p className="photo-drawer__failure" role="alert">
          {props.failure}
        </p>
      )}
    </div>
  );
}
