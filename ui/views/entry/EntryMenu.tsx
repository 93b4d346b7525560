// The Entry view's "⋯" menu, in both modes: while editing, the photo items first and the paste
// note last; with replays, watching and deleting them; always, deleting the entry. Each item
// closes the menu before it acts.
import { MoreActionsMenu } from "../editing/MoreActionsMenu";
import { PhotoMenuItems, type PhotoMenuItemsProps } from "../editing/PhotoMenuItems";

export interface EntryMenuProps {
  open: boolean;
  onOpen: (open: boolean) => void;
  editing: boolean;
  photoItems: PhotoMenuItemsProps;
  hasReplays: boolean;
  onWatchReplay?: () => void;
  onAskDeleteReplays: () => void;
  onAskDeleteEntry: () => void;
}

export function EntryMenu(props: EntryMenuProps) {
  const { open, onOpen, editing, hasReplays } = props;
  const item = (act: (() => void) | undefined) => () => {
    onOpen(false);
    act?.();
  };
  return (
    <MoreActionsMenu open={open} onToggle={() => onOpen(!open)} onClose={() => onOpen(false)}>
      {editing && <PhotoMenuItems {...props.photoItems} />}
      {hasReplays && (
        <button type="button" role="menuitem" onClick={item(props.onWatchReplay)}>
          Watch it being written
        </button>
      )}
      {hasReplays && (
        <button type="button" role="menuitem" onClick={item(props.onAskDeleteReplays)}>
          Delete replays
        </button>
      )}
      <button type="button" role="menuitem" className="entry-view__menu-item--danger" onClick={item(props.onAskDeleteEntry)}>
        Delete entry
      </button>
      {editing && <div className="entry-view__menu-note">ctrl+V pastes photos at the caret</div>}
    </MoreActionsMenu>
  );
}
