// The "⋯" button of a writing header and the menu it opens; a click beside the open menu closes it.
import type { ReactNode } from "react";

export interface MoreActionsMenuProps {
  open: boolean;
  onToggle: () => void;
  onClose: () => void;
  /** The menu's items, shown while it is open. */
  children: ReactNode;
}

export function MoreActionsMenu({ open, onToggle, onClose, children }: MoreActionsMenuProps) {
  return (
    <div className="entry-view__topbar-menu">
      <button
        type="button"
        className="entry-view__topbar-btn"
        aria-label="More actions"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={onToggle}
      >
        ⋯
      </button>
      {open && (
        <>
          <div className="entry-view__menu-backdrop" onClick={onClose} />
          <div className="entry-view__menu-list" role="menu">
            {children}
          </div>
        </>
      )}
    </div>
  );
}
