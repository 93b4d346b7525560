// The reading surface's plate: the photos the text does not show and whose address has loaded,
// saved ones first, then the ones not yet saved; a click opens one full size. Nothing when the
// text shows them all.
import type { ShownPhotos } from "./entryTypes";

export interface PhotoPlateProps extends ShownPhotos {
  onOpen: (url: string) => void;
}

export function PhotoPlate({ photos, pending, urls, placed, onOpen }: PhotoPlateProps) {
  const saved = photos.flatMap((name) => {
    const url = urls.saved.get(name);
    return url && !placed.has(name) ? [{ name, url }] : [];
  });
  const unsaved = pending.flatMap((photo, at) => {
    const url = urls.pending.get(photo);
    return url && !placed.has(photo.filename) ? [{ photo, url, position: at + 1 }] : [];
  });
  if (saved.length + unsaved.length === 0) return null;
  return (
    <div className="entry-view__plate">
      <div className="photo-strip photo-strip--entry">
        {saved.map(({ name, url }, at) => (
          <div key={name} className="photo-strip__item">
            <img className="photo-strip__thumb" src={url} alt={`Photo ${at + 1}`} onClick={() => onOpen(url)} />
          </div>
        ))}
        {unsaved.map(({ photo, url, position }) => (
          <div key={photo.filename} className="photo-strip__item photo-strip__item--pending">
            <img className="photo-strip__thumb" src={url} alt={`Pending photo ${position}`} onClick={() => onOpen(url)} />
            <span className="photo-strip__pending-badge" aria-label="Not yet saved" />
          </div>
        ))}
      </div>
    </div>
  );
}
