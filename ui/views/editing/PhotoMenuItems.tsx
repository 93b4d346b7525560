// The photo items of a writing menu: adding photos, then showing or hiding the drawer once the
// entry has any.
export interface PhotoMenuItemsProps {
  photoCount: number;
  drawerOpen: boolean;
  onAddPhotos: () => void;
  onToggleDrawer: () => void;
}

export function PhotoMenuItems({ photoCount, drawerOpen, onAddPhotos, onToggleDrawer }: PhotoMenuItemsProps) {
  return (
    <>
      <button type="button" role="menuitem" onClick={onAddPhotos}>
        Add photos…
      </button>
      {photoCount > 0 && (
        <button type="button" role="menuitem" onClick={onToggleDrawer}>
          {drawerOpen ? "Hide photos" : `Photos (${photoCount})`}
        </button>
      )}
    </>
  );
}
