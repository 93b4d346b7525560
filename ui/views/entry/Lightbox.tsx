// A photo full size over the view; a click anywhere closes it.
export function Lightbox({ src, onClose }: { src: string; onClose: () => void }) {
  return (
    <div className="lightbox" onClick={onClose}>
      <img className="lightbox__img" src={src} alt="Full size photo" />
    </div>
  );
}
