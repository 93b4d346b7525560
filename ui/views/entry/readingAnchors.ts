// The reading surface's ties between the rendered page and the entry's source: where a selection
// lies in the body (for the highlight pill) and where a sentence lies on the page (for the flash).
import { addHighlight, highlightsTouching, removeHighlightsTouching } from "../../journal/highlights";
import { contextOfRange, locateRange } from "../../journal/pageContext";
import type { HighlightPill } from "./entryTypes";

export const PILL_RIGHT_MARGIN = 16;
export const PILL_TOP_MIN = 48;
export const FLASH_MS = 2400;
export const FLASH_HIGHLIGHT = "nimbrel-flash";

/**
 * The pill for a selection inside the content, or null when the selection is empty, reaches
 * outside the content, or cannot be found in the body. A selection that touches any highlight,
 * its first and last characters included, offers to remove it.
 */
export function pillForSelection(content: Element, body: string, selection: Selection | null): HighlightPill | null {
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  if (!content.contains(range.startContainer) || !content.contains(range.endContainer)) return null;
  const contexts = contextOfRange(content, range);
  if (!contexts) return null;
  const span = locateRange(body, contexts);
  if (!span || span.b <= span.a) return null;
  const rect = range.getBoundingClientRect();
  return {
    x: Math.min(rect.right, window.innerWidth - PILL_RIGHT_MARGIN),
    y: Math.max(rect.top, PILL_TOP_MIN),
    mode: highlightsTouching(body, span.a, span.b).length > 0 ? "remove" : "add",
    a: span.a,
    b: span.b,
  };
}

/** The body after the pill's change, or null when it changes nothing. */
export function applyPillEdit(body: string, pill: Pick<HighlightPill, "mode" | "a" | "b">): string | null {
  const edit = pill.mode === "remove" ? removeHighlightsTouching(body, pill.a, pill.b) : addHighlight(body, pill.a, pill.b);
  return edit && edit.body !== body ? edit.body : null;
}

const FLASH_BLOCKS = "p, li, blockquote, h1, h2, h3";

export interface FoundSentence {
  range: Range;
  block: Element;
}

/** The first exact occurrence of the text in the content's text, as a range and its block. */
export function findSentence(content: Element, sentence: string): FoundSentence | null {
  const target = sentence.trim();
  if (target === "") return null;
  const nodes: Array<{ node: Text; start: number }> = [];
  let text = "";
  const walker = content.ownerDocument.createTreeWalker(content, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    nodes.push({ node: node as Text, start: text.length });
    text += node.nodeValue ?? "";
  }
  const at = text.indexOf(target);
  if (at < 0) return null;
  const pointAt = (position: number) => {
    let chosen = nodes[0];
    for (const item of nodes) if (item.start <= position) chosen = item;
    return { node: chosen.node, offset: position - chosen.start };
  };
  const start = pointAt(at);
  const end = pointAt(at + target.length);
  const range = content.ownerDocument.createRange();
  range.setStart(start.node, start.offset);
  range.setEnd(end.node, Math.min(end.offset, end.node.length));
  const block = start.node.parentElement?.closest(FLASH_BLOCKS) ?? content;
  return { range, block: content.contains(block) ? block : content };
}

interface HighlightRegistry {
  set(name: string, highlight: unknown): void;
  delete(name: string): void;
}

function highlightRegistry(): { registry: HighlightRegistry; make: (range: Range) => unknown } | null {
  const css = (globalThis as { CSS?: { highlights?: HighlightRegistry } }).CSS;
  const Maker = (globalThis as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;
  if (!css?.highlights || typeof Maker !== "function") return null;
  return { registry: css.highlights, make: (range) => new Maker(range) };
}

/** Scrolls the sentence's block to the middle and marks it for a moment; returns the undo. */
export function flashFound(found: FoundSentence): () => void {
  found.block.scrollIntoView({ block: "center" });
  const highlights = highlightRegistry();
  let timer: number;
  if (highlights) {
    highlights.registry.set(FLASH_HIGHLIGHT, highlights.make(found.range));
    timer = window.setTimeout(() => highlights.registry.delete(FLASH_HIGHLIGHT), FLASH_MS);
    return () => {
      window.clearTimeout(timer);
      highlights.registry.delete(FLASH_HIGHLIGHT);
    };
  }
  found.block.classList.add("entry-view__flash-block");
  timer = window.setTimeout(() => found.block.classList.remove("entry-view__flash-block"), FLASH_MS);
  return () => {
    window.clearTimeout(timer);
    found.block.classList.remove("entry-view__flash-block");
  };
}
