// While the command palette holds the focus the text field's selection is not painted; the editor
// paints it over its render layer as a custom highlight until the palette closes.
import { useEffect, type RefObject } from "react";
import { INACTIVE_SELECTION_HIGHLIGHT, PALETTE_EVENT, rangeForOffsets, supportsCustomHighlights } from "./inactiveSelection";

export function useInactiveSelection(
  taRef: RefObject<HTMLTextAreaElement | null>,
  renderRef: RefObject<HTMLElement | null>,
): void {
  useEffect(() => {
    if (!supportsCustomHighlights()) return undefined;
    const onPalette = (event: Event) => {
      const open = (event as CustomEvent<boolean>).detail === true;
      CSS.highlights.delete(INACTIVE_SELECTION_HIGHLIGHT);
      const textarea = taRef.current;
      const render = renderRef.current;
      if (!open || !textarea || !render) return;
      const start = Math.min(textarea.selectionStart, textarea.selectionEnd);
      const end = Math.max(textarea.selectionStart, textarea.selectionEnd);
      if (start === end) return;
      const range = rangeForOffsets(render, start, end);
      if (range) CSS.highlights.set(INACTIVE_SELECTION_HIGHLIGHT, new Highlight(range));
    };
    window.addEventListener(PALETTE_EVENT, onPalette);
    return () => {
      window.removeEventListener(PALETTE_EVENT, onPalette);
      CSS.highlights.delete(INACTIVE_SELECTION_HIGHLIGHT);
    };
  }, [taRef, renderRef]);
}
