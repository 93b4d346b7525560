// The "⋯" menu of a writing view with its photo items, the photo drawer they open and the file
// chooser they start: the same for the Write view and the Entry view's edit mode. Toggling the
// drawer from the menu, or opening the chooser, closes the menu.
import { useCallback, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from "react";
import type { PhotoMenuItemsProps } from "./PhotoMenuItems";

export interface WritingMenu {
  menuOpen: boolean;
  setMenuOpen: Dispatch<SetStateAction<boolean>>;
  closeMenu: () => void;
  drawerOpen: boolean;
  setDrawerOpen: Dispatch<SetStateAction<boolean>>;
  /** For the view's `PhotoFileInput`. */
  chooserRef: RefObject<HTMLInputElement>;
  openChooser: () => void;
  photoItems: PhotoMenuItemsProps;
}

/** `photoCount`: the entry's saved and pending photos together. */
export function useWritingMenu(photoCount: number): WritingMenu {
  const [menuOpen, setMenuOpen] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const chooserRef = useRef<HTMLInputElement>(null);
  const closeMenu = useCallback(() => setMenuOpen(false), []);
  const openChooser = useCallback(() => {
    setMenuOpen(false);
    chooserRef.current?.click();
  }, []);
  const photoItems: PhotoMenuItemsProps = {
    photoCount,
    drawerOpen,
    onAddPhotos: openChooser,
    onToggleDrawer: () => {
      setMenuOpen(false);
      setDrawerOpen((open) => !open);
    },
  };
  return { menuOpen, setMenuOpen, closeMenu, drawerOpen, setDrawerOpen, chooserRef, openChooser, photoItems };
}
