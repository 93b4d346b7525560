// The marker the window shell looks for on headers that stand in for a title bar.
export const DRAG_REGION = { "data-drag-region": "" };
