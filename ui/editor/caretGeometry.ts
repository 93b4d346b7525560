// Where a text offset lies inside a textarea. The engine does not tell, so the textarea's text
// layout is copied onto an invisible mirror element, the character at the offset is measured
// there, and the mirror is removed again. Nothing is cached: callers measure the caret only.

export interface CaretCoords {
  left: number;
  top: number;
  height: number;
}

/** A character's box as the caret beside it uses it: the caret's left edge, the glyph's top and height. */
export interface CaretGlyph {
  left: number;
  top: number;
  height: number;
}

function numeric(value: string): number | null {
  const parsed = parseFloat(value);
  return Number.isFinite(parsed) ? parsed : null;
}

export function createCaretMirror(textarea: HTMLTextAreaElement, style: CSSStyleDeclaration): HTMLDivElement {
  const mirror = document.createElement("div");
  const target = mirror.style;
  target.fontFamily = style.fontFamily;
  target.fontSize = style.fontSize;
  target.fontWeight = style.fontWeight;
  target.lineHeight = style.lineHeight;
  target.letterSpacing = style.letterSpacing;
  target.whiteSpace = style.whiteSpace;
  target.wordBreak = style.wordBreak;
  target.overflowWrap = style.overflowWrap;
  // The longhands, because an engine may leave the computed shorthand empty.
  target.paddingTop = style.paddingTop;
  target.paddingRight = style.paddingRight;
  target.paddingBottom = style.paddingBottom;
  target.paddingLeft = style.paddingLeft;
  target.boxSizing = style.boxSizing;
  target.tabSize = style.tabSize;
  target.whiteSpace = "pre-wrap";
  target.position = "absolute";
  target.visibility = "hidden";
  target.left = "-9999px";
  target.top = "0";
  target.width = `${textarea.clientWidth}px`;
  return mirror;
}

function characterRects(node: Text, index: number): DOMRect[] {
  const range = document.createRange();
  range.setStart(node, index);
  range.setEnd(node, index + 1);
  return Array.from(range.getClientRects());
}

/**
 * The caret stands on the left edge of the character at the offset, or failing that (the offset
 * ends a line or the text) on the right edge of the character before it. `rectsAt` gives the
 * client rectangles of the character at an index of `text`, in whatever layout lays it out; null
 * when neither character has a box (the caret stands at the start of an empty line).
 */
export function glyphBesideCaret(
  text: string,
  offset: number,
  rectsAt: (index: number) => readonly DOMRect[],
): CaretGlyph | null {
  if (offset < text.length && text[offset] !== "\n") {
    const rects = rectsAt(offset);
    const rect = [...rects].reverse().find((r) => r.height > 0 && r.width > 0) ?? rects[0];
    if (rect && rect.height > 0) return { left: rect.left, top: rect.top, height: rect.height };
  }
  if (offset > 0 && text[offset - 1] !== "\n") {
    const rects = rectsAt(offset - 1);
    const rect = rects[rects.length - 1];
    if (rect && rect.height > 0) return { left: rect.right, top: rect.top, height: rect.height };
  }
  return null;
}

/**
 * The caret at a glyph, relative to the layout's box: one line high (the line-height setting, or
 * 1.2 glyph heights when it is "normal"), with the glyph centred in its line.
 */
export function caretOnGlyph(
  glyph: CaretGlyph,
  lineHeightSetting: number | null,
  box: { left: number; top: number },
): CaretCoords {
  const lineHeight = lineHeightSetting ?? 1.2 * glyph.height;
  return {
    left: glyph.left - box.left,
    top: glyph.top - (lineHeight - glyph.height) / 2 - box.top,
    height: lineHeight,
  };
}

// An empty line has no character to measure: count lines down from the last character before it.
function caretOnEmptyLine(
  mirror: HTMLDivElement,
  node: Text,
  text: string,
  offset: number,
  lineHeightSetting: number | null,
  padding: { top: number; left: number },
  box: DOMRect,
): CaretCoords {
  const probe = document.createElement("span");
  probe.textContent = "|";
  mirror.appendChild(probe);
  const probeHeight = probe.getBoundingClientRect().height;
  const lineHeight = lineHeightSetting ?? 1.2 * probeHeight;
  let last = offset - 1;
  while (last >= 0 && text[last] === "\n") last--;
  if (last < 0) {
    return { left: padding.left, top: padding.top + offset * lineHeight, height: lineHeight };
  }
  const rects = characterRects(node, last);
  const rect = rects[rects.length - 1];
  const usable = rect !== undefined && rect.height > 0;
  const glyphTop = usable ? rect.top : box.top + padding.top + (lineHeight - probeHeight) / 2;
  const glyphHeight = usable ? rect.height : probeHeight;
  const lineTop = glyphTop - (lineHeight - glyphHeight) / 2 - box.top;
  return { left: padding.left, top: lineTop + lineHeight * (offset - 1 - last), height: lineHeight };
}

export function measureCaret(textarea: HTMLTextAreaElement, offset: number): CaretCoords {
  const style = getComputedStyle(textarea);
  const padding = { top: numeric(style.paddingTop) ?? 0, left: numeric(style.paddingLeft) ?? 0 };
  const lineHeightSetting = numeric(style.lineHeight);
  const text = textarea.value;
  const at = Math.max(0, Math.min(text.length, offset));
  const mirror = createCaretMirror(textarea, style);
  const node = document.createTextNode(text);
  mirror.appendChild(node);
  document.body.appendChild(mirror);
  try {
    const box = mirror.getBoundingClientRect();
    const glyph = glyphBesideCaret(text, at, (index) => characterRects(node, index));
    if (!glyph) return caretOnEmptyLine(mirror, node, text, at, lineHeightSetting, padding, box);
    return caretOnGlyph(glyph, lineHeightSetting, box);
  } finally {
    mirror.remove();
  }
}

export function caretTop(textarea: HTMLTextAreaElement, offset: number): number {
  return measureCaret(textarea, offset).top;
}

export function defaultCaretMargin(textarea: HTMLTextAreaElement): number {
  const lineHeight = numeric(getComputedStyle(textarea).lineHeight);
  return lineHeight === null ? 0 : 2 * lineHeight;
}

// Keeps one line of room above the caret and keeps it out of the bottom margin, so the line being
// written never sits on the window's lower edge.
export function keepCaretVisible(
  textarea: HTMLTextAreaElement,
  renderLayer?: HTMLElement | null,
  margin: number = defaultCaretMargin(textarea),
): void {
  scrollCaretIntoBand(textarea, measureCaret(textarea, textarea.selectionStart), renderLayer, margin);
}

/** `keepCaretVisible` for a caret already measured (by a caller that can read it more cheaply). */
export function scrollCaretIntoBand(
  textarea: HTMLTextAreaElement,
  caret: CaretCoords,
  renderLayer: HTMLElement | null | undefined,
  margin: number,
): void {
  const band = Math.max(2 * caret.height, textarea.clientHeight - margin);
  if (caret.top < textarea.scrollTop) {
    textarea.scrollTop = Math.max(0, caret.top - caret.height);
  } else if (caret.top + caret.height > textarea.scrollTop + band) {
    textarea.scrollTop = caret.top + 2 * caret.height - band;
  }
  if (renderLayer) renderLayer.scrollTop = textarea.scrollTop;
}
