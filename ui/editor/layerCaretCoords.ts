// Where the caret before a text offset stands, read from the render layer, which lays out the
// text field's characters in the same places. The layer is laid out already for painting, so this
// costs a few rectangle reads, where measuring on a fresh mirror of the field lays out the whole
// text again at every keystroke.
import type { CaretCoords } from "../storage/caretGeometry";

const ZERO_WIDTH_SPACE = "\u200B";

interface Point {
  node: Text;
  offset: number;
}

function pointAt(layer: Element, offset: number): Point | null {
  const walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
  let seen = 0;
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (offset < seen + node.length) return { node, offset: offset - seen };
    seen += node.length;
  }
  return null;
}

function characterRects(layer: Element, offset: number): DOMRect[] {
  const point = pointAt(layer, offset);
  if (!point) return [];
  const range = document.createRange();
  range.setStart(point.node, point.offset);
  range.setEnd(point.node, point.offset + 1);
  return [...range.getClientRects()];
}

/**
 * The caret's place in the field's content (left, top and line height, scrolling ignored, as the
 * mirror measures it), or null when the layer does not mirror the field's text or shows no box
 * for the character (the caller then measures on the mirror).
 */
export function layerCaretCoords(textarea: HTMLTextAreaElement, layer: HTMLElement, offset: number): CaretCoords | null {
  const value = textarea.value;
  const text = layer.textContent ?? "";
  if (text !== value + ZERO_WIDTH_SPACE) return null;
  const at = Math.max(0, Math.min(value.length, offset));

  let left: number | null = null;
  let glyph: DOMRect | undefined;
  if (at < value.length && value[at] !== "\n") {
    const rects = characterRects(layer, at);
    glyph = rects.filter((r) => r.width > 0 && r.height > 0).pop() ?? rects[0];
    if (glyph && glyph.height > 0) left = glyph.left;
  }
  if (left === null && at > 0 && value[at - 1] !== "\n") {
    glyph = characterRects(layer, at - 1).pop();
    if (glyph && glyph.height > 0) left = glyph.right;
  }
  if (left === null) {
    // At the start of a line: the line break, or the zero-width space on the last line, stands
    // where the caret goes.
    glyph = characterRects(layer, at)[0];
    if (!glyph || glyph.height <= 0) return null;
    left = glyph.left;
  }
  if (!glyph) return null;

  const box = layer.getBoundingClientRect();
  const setting = parseFloat(getComputedStyle(textarea).lineHeight);
  const lineHeight = Number.isFinite(setting) ? setting : 1.2 * glyph.height;
  return {
    left: left - box.left,
    top: glyph.top - (lineHeight - glyph.height) / 2 - box.top + layer.scrollTop,
    height: lineHeight,
  };
}
