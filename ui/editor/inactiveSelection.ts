// While the command palette holds the focus, the text field's selection is not painted; the
// editor paints it itself over its render layer with a CSS custom highlight.

/** Sent on the window when the command palette opens (detail true) or closes (detail false). */
export const PALETTE_EVENT = "nimbrel:palette";
export const INACTIVE_SELECTION_HIGHLIGHT = "nimbrel-inactive-selection";

export function supportsCustomHighlights(): boolean {
  return typeof CSS !== "undefined" && "highlights" in CSS && typeof Highlight === "function";
}

/** A document range over the text offsets `start` to `end` of the element's text. */
export function rangeForOffsets(element: Element, start: number, end: number): Range | null {
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  let offset = 0;
  let started = false;
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    const nodeEnd = offset + node.length;
    if (!started && nodeEnd >= start) {
      range.setStart(node, start - offset);
      started = true;
    }
    if (started && nodeEnd >= end) {
      range.setEnd(node, Math.max(0, end - offset));
      return range;
    }
    offset = nodeEnd;
  }
  if (!started) return null;
  range.setEndAfter(element.lastChild ?? element);
  return range;
}
