// The Write view's slim header: the draft's date, the save status, the "⋯" menu with the photo
// items, and Read, which finishes the draft. Pointing at it, or the focus coming into it, brings
// the hidden chrome back.
import { DRAG_REGION } from "../../host/dragRegion";
import { EntryDateline, type EntryDate } from "../editing/EntryDateline";
import { MoreActionsMenu } from "../editing/MoreActionsMenu";
import { PhotoMenuItems, type PhotoMenuItemsProps } from "../editing/PhotoMenuItems";
import { SaveStatus } from "../editing/SaveStatus";

export interface WriteHeaderProps {
  date: EntryDate;
  saves: { saving: boolean; error: string | null };
  menuOpen: boolean;
  onMenuOpen: (open: boolean) => void;
  photoItems: PhotoMenuItemsProps;
  onDone: () => void;
  onPointerEnter: () => void;
  onFocus: () => void;
}

export function WriteHeader({ date, saves, menuOpen, onMenuOpen, photoItems, onDone, onPointerEnter, onFocus }: WriteHeaderProps) {
  return (
    <header className="write-view__header" {...DRAG_REGION} onPointerEnter={onPointerEnter} onFocus={onFocus}>
      <EntryDateline date={date} className="write-view__date" />
      <div className="write-view__status">
        <SaveStatus saves={saves} kind="draft" />
        <MoreActionsMenu open={menuOpen} onToggle={() => onMenuOpen(!menuOpen)} onClose={() => onMenuOpen(false)}>
          <PhotoMenuItems {...photoItems} />
          <div className="entry-view__menu-note">ctrl+V pastes photos at the caret</div>
        </MoreActionsMenu>
      </div>
      <button
        type="button"
        className="write-view__done"
        aria-label="Read entry"
        title="Done — read the entry (ctrl+E or esc)"
        onClick={onDone}
      >
        Read
      </button>
    </header>
  );
}
