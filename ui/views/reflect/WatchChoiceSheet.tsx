// The sheet a tap on a watchable line raises on touch: open the entry, watch it being written, or
// neither. A tap beside the sheet is the same as Cancel.
export interface WatchChoiceSheetProps {
  onOpen: () => void;
  onWatch: () => void;
  onClose: () => void;
}

function Choice({ label, onChoose, onClose }: { label: string; onChoose: () => void; onClose: () => void }) {
  return (
    <button
      type="button"
      className="reflection__sheet-btn"
      onClick={() => {
        onClose();
        onChoose();
      }}
    >
      {label}
    </button>
  );
}

export function WatchChoiceSheet({ onOpen, onWatch, onClose }: WatchChoiceSheetProps) {
  return (
    <div className="reflection__sheet-backdrop" onClick={onClose}>
      <div className="reflection__sheet" onClick={(event) => event.stopPropagation()}>
        <Choice label="Open entry" onChoose={onOpen} onClose={onClose} />
        <Choice label="Watch it being written" onChoose={onWatch} onClose={onClose} />
        <button type="button" className="reflection__sheet-btn reflection__sheet-btn--cancel" onClick={onClose}>
          Cancel
        </button>
      </div>
    </div>
  );
}
