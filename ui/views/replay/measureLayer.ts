// The replayed text laid out a second time, invisibly, one block per line, for reading where the
// caret stands. Measuring on a fresh mirror lays out the whole entry again, and the player needs
// the caret twice a frame (to draw it and to keep it in view); this copy is patched by the lines
// that changed, and a line edited in place has only its changed characters replaced in its text,
// so a keystroke lays out the few visual lines from the change on. The caret's reader takes it as the
// editor's render layer: line blocks ending in their line break, the last one in a zero-width
// space, and the text it shows recorded beside it.
import { createCaretMirror } from "../../editor/caretGeometry";
import { recordShownBody } from "../../editor/renderLayerLines";
import { commonPrefix, commonSuffix } from "./textEnds";

const ZERO_WIDTH_SPACE = "\u200B";

/** Each line's block text: its characters and the line break after it (a zero-width space for the last). */
export function measureBlockTexts(text: string): string[] {
  const lines = text.split("\n");
  return lines.map((line, at) => line + (at === lines.length - 1 ? ZERO_WIDTH_SPACE : "\n"));
}

const styledLayers = new WeakSet<HTMLElement>();

// The layer lays its text out as the text area does: its font, padding, wrapping and width. Taken
// once per layer: reading the field's style every frame would restyle every block of the layer.
function styleLayer(layer: HTMLElement, textarea: HTMLTextAreaElement): void {
  const mirror = createCaretMirror(textarea, getComputedStyle(textarea));
  layer.style.cssText = mirror.style.cssText;
  // Nothing in it reaches the page around it, nor is painted.
  layer.style.contain = "layout style paint";
  layer.setAttribute("aria-hidden", "true");
  styledLayers.add(layer);
}

/**
 * Brings the layer from showing `previous` (the block texts it holds) to `text`: the blocks that
 * changed between the unchanged lines at both ends are replaced. Gives the new block texts.
 */
export function patchMeasureLayer(
  layer: HTMLElement,
  textarea: HTMLTextAreaElement,
  previous: readonly string[],
  text: string,
): string[] {
  if (!styledLayers.has(layer)) styleLayer(layer, textarea);
  const next = measureBlockTexts(text);
  const width = `${textarea.clientWidth}px`;
  if (layer.style.width !== width) layer.style.width = width;
  if (layer.childNodes.length !== previous.length) {
    layer.replaceChildren(...next.map(block));
  } else {
    const shorter = Math.min(previous.length, next.length);
    let head = 0;
    while (head < shorter && previous[head] === next[head]) head++;
    let tail = 0;
    while (tail < shorter - head && previous[previous.length - 1 - tail] === next[next.length - 1 - tail]) tail++;
    const children = layer.childNodes;
    if (previous.length - tail - head === 1 && next.length - tail - head === 1) {
      editBlock(children[head], previous[head], next[head]);
    } else {
      for (let i = previous.length - tail - 1; i >= head; i--) children[i].remove();
      const before = children[head] ?? null;
      for (let i = head; i < next.length - tail; i++) layer.insertBefore(block(next[i]), before);
    }
  }
  recordShownBody(layer, text);
  return next;
}

// A new block lays its whole line out again, where a long paragraph is thousands of characters;
// a change to the text it holds lays out only the visual lines from the change on.
function editBlock(element: ChildNode, before: string, after: string): void {
  const text = element.firstChild;
  if (!(text instanceof Text) || text.nextSibling) {
    element.replaceWith(block(after));
    return;
  }
  const prefix = commonPrefix(before, after);
  const suffix = commonSuffix(before, after, prefix);
  text.replaceData(prefix, before.length - prefix - suffix, after.slice(prefix, after.length - suffix));
}

function block(text: string): HTMLDivElement {
  const element = document.createElement("div");
  element.textContent = text;
  return element;
}
