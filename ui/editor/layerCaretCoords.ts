// Where the caret before a text offset stands, read from the render layer, which lays out the
// text field's characters in the same places. The layer is laid out already for painting, so this
// costs a few rectangle reads, where measuring on a fresh mirror of the field lays out the whole
// text again at every keystroke.
import {
  caretOnGlyph,
  defaultCaretMargin,
  glyphBesideCaret,
  measureCaret,
  scrollCaretIntoBand,
  type CaretCoords,
} from "./caretGeometry";
import { shownBody } from "./renderLayerLines";

const ZERO_WIDTH_SPACE = "\u200B";

interface Point {
  node: Text;
  offset: number;
}

function pointAt(layer: Element, offset: number, lineBlocks: boolean, text: string): Point | null {
  let within: Element = layer;
  let seen = 0;
  if (lineBlocks) {
    // One block per line: only the caret's line is walked, not every text node before it.
    let line = 0;
    for (let at = text.indexOf("\n"); at >= 0 && at < offset; at = text.indexOf("\n", at + 1)) {
      line++;
      seen = at + 1;
    }
    within = layer.children[line];
  }
  const walker = document.createTreeWalker(within, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (offset < seen + node.length) return { node, offset: offset - seen };
    seen += node.length;
  }
  return null;
}

// How far the layer's styles move a character off its line without moving the line: note
// references are raised by relative positioning, which the text field (and so the caret's line)
// knows nothing of.
function relativeShift(node: Text, layer: Element): number {
  let shift = 0;
  for (let element = node.parentElement; element && element !== layer; element = element.parentElement) {
    const style = getComputedStyle(element);
    if (style.position !== "relative") continue;
    const top = parseFloat(style.top);
    const bottom = parseFloat(style.bottom);
    if (Number.isFinite(top)) shift += top;
    else if (Number.isFinite(bottom)) shift -= bottom;
  }
  return shift;
}

function characterRects(layer: Element, offset: number, lineBlocks: boolean, text: string): DOMRect[] {
  const point = pointAt(layer, offset, lineBlocks, text);
  if (!point) return [];
  const range = document.createRange();
  range.setStart(point.node, point.offset);
  range.setEnd(point.node, point.offset + 1);
  const rects = [...range.getClientRects()];
  const shift = relativeShift(point.node, layer);
  return shift === 0 ? rects : rects.map((rect) => new DOMRect(rect.x, rect.y - shift, rect.width, rect.height));
}

/**
 * The caret's place in the field's content (left, top and line height, scrolling ignored, as the
 * mirror measures it), or null when the layer does not mirror the field's text or shows no box
 * for the character (the caller then measures on the mirror).
 */
export function layerCaretCoords(textarea: HTMLTextAreaElement, layer: HTMLElement, offset: number): CaretCoords | null {
  const value = textarea.value;
  // The layer's whole text is read only when the editor has not said what it shows: reading it
  // visits every text node of the entry, twice a keystroke.
  const lineBlocks = showsInLines(layer, value);
  if (!lineBlocks && (layer.textContent ?? "") !== value + ZERO_WIDTH_SPACE) return null;
  const at = Math.max(0, Math.min(value.length, offset));

  const rectsAt = (index: number) => characterRects(layer, index, lineBlocks, value);
  let glyph = glyphBesideCaret(value, at, rectsAt);
  if (!glyph) {
    // At the start of a line: the line break, or the zero-width space on the last line, stands
    // where the caret goes.
    const rect = rectsAt(at)[0];
    if (!rect || rect.height <= 0) return null;
    glyph = { left: rect.left, top: rect.top, height: rect.height };
  }
  const box = layer.getBoundingClientRect();
  const lineHeight = parseFloat(getComputedStyle(textarea).lineHeight);
  // The layer scrolls with the field; the caret's place is measured from the top of its content.
  return caretOnGlyph(glyph, Number.isFinite(lineHeight) ? lineHeight : null, {
    left: box.left,
    top: box.top - layer.scrollTop,
  });
}

/**
 * Whether the layer shows exactly `value` as one block per line: the editor recorded that body for
 * it (a body with NUL, which the layer shows as U+FFFD, is never taken as shown) and the blocks
 * are as many as its lines.
 */
function showsInLines(layer: HTMLElement, value: string): boolean {
  const body = shownBody(layer);
  if (body !== value || body.includes("\0")) return false;
  let lines = 1;
  for (let at = value.indexOf("\n"); at >= 0; at = value.indexOf("\n", at + 1)) lines++;
  return layer.children.length === lines && layer.childNodes.length === lines;
}

/** The caret at `offset`, read from the layer when it mirrors the field, else measured on the mirror. */
export function editorCaretCoords(textarea: HTMLTextAreaElement, layer: HTMLElement | null, offset: number): CaretCoords {
  return (layer && layerCaretCoords(textarea, layer, offset)) ?? measureCaret(textarea, offset);
}

/** The editor's `keepCaretVisible`, with the caret read from its render layer where it can be. */
export function keepEditorCaretVisible(textarea: HTMLTextAreaElement, layer: HTMLElement | null): void {
  const caret = editorCaretCoords(textarea, layer, textarea.selectionStart);
  scrollCaretIntoBand(textarea, caret, layer, defaultCaretMargin(textarea));
}
