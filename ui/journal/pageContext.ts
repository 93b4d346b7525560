// Places on the rendered page found again in the Markdown source: a point or a selection is read
// as the folded words around it, and those words are looked for in the source's fold, nearest to
// where they stood on the page.
import { foldMarkdown, isPageSpace, type FoldMap, type TextSpan } from "./foldMap";

export interface TextContext {
  before: string;
  after: string;
  foldedIdx: number;
}

export const CONTEXT_CHARS = 48;

const DEFAULT_EXCLUDED = ".entry-view__note";

function isInside(root: Element, node: Node | null | undefined): node is Node {
  return !!node && (node === root || root.contains(node));
}

export function textOffsetIn(root: Element, node: Node, offset: number): number | null {
  if (!isInside(root, node)) return null;
  const range = root.ownerDocument.createRange();
  range.setStart(root, 0);
  try {
    range.setEnd(node, offset);
  } catch {
    return null;
  }
  return range.toString().length;
}

interface DomPoint {
  node: Node;
  offset: number;
}

// Engines differ in which caret-from-point service they offer and in the node they report; the
// standard one is asked first, and an answer counts only when it lies inside the root.
function domPointAt(root: Element, x: number, y: number): DomPoint | null {
  const doc = root.ownerDocument as Document & {
    caretPositionFromPoint?: (x: number, y: number) => CaretPosition | null;
    caretRangeFromPoint?: (x: number, y: number) => Range | null;
  };
  if (typeof doc.caretPositionFromPoint === "function") {
    const position = doc.caretPositionFromPoint(x, y);
    if (position && isInside(root, position.offsetNode)) {
      return { node: position.offsetNode, offset: position.offset };
    }
  }
  if (typeof doc.caretRangeFromPoint === "function") {
    const range = doc.caretRangeFromPoint(x, y);
    if (range && isInside(root, range.startContainer)) {
      return { node: range.startContainer, offset: range.startOffset };
    }
  }
  return null;
}

export function textOffsetAtPoint(root: Element, x: number, y: number): number | null {
  const point = domPointAt(root, x, y);
  return point ? textOffsetIn(root, point.node, point.offset) : null;
}

export function contextAtPoint(
  root: Element,
  x: number,
  y: number,
  excluded: string = DEFAULT_EXCLUDED,
): TextContext | null {
  const point = domPointAt(root, x, y);
  return point ? foldedContextAt(root, point.node, point.offset, excluded) : null;
}

export function contextOfRange(
  root: Element,
  range: Range,
  excluded: string = DEFAULT_EXCLUDED,
): { start: TextContext; end: TextContext } | null {
  const start = foldedContextAt(root, range.startContainer, range.startOffset, excluded);
  const end = foldedContextAt(root, range.endContainer, range.endOffset, excluded);
  return start && end ? { start, end } : null;
}

function isExcluded(root: Element, element: Element | null, excluded: string): boolean {
  const match = element?.closest(excluded);
  return !!match && isInside(root, match);
}

// Elements the page lays out as blocks of their own. Where the source has a line feed the page may
// show a line break (<br>) or a new block with no text between, so both read as a gap, as the
// source's line feed does in the fold.
const BLOCK_ELEMENTS =
  "address, article, aside, blockquote, dd, details, div, dl, dt, figcaption, figure, footer, " +
  "h1, h2, h3, h4, h5, h6, header, hr, li, main, nav, ol, p, pre, section, summary, table, " +
  "tbody, td, tfoot, th, thead, tr, ul";

function blockOf(root: Element, textNode: Node): Element {
  const block = textNode.parentElement?.closest(BLOCK_ELEMENTS);
  return block && isInside(root, block) ? block : root;
}

export function foldedContextAt(
  root: Element,
  node: Node,
  offset: number,
  excluded: string = DEFAULT_EXCLUDED,
): TextContext | null {
  const raw = textOffsetIn(root, node, offset);
  if (raw === null) return null;
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  const folded: string[] = [];
  let count = 0;
  let index: number | null = null;
  let pendingSpace = false;
  let lastBlock: Element | null = null;
  for (let current = walker.nextNode(); current; current = walker.nextNode()) {
    if (current.nodeType === Node.ELEMENT_NODE) {
      if ((current as Element).tagName === "BR" && folded.length > 0 && !isExcluded(root, current as Element, excluded)) {
        pendingSpace = true;
      }
      continue;
    }
    const data = current.nodeValue ?? "";
    const skipped = isExcluded(root, current.parentElement, excluded);
    if (!skipped && data !== "") {
      const block = blockOf(root, current);
      if (lastBlock && block !== lastBlock && folded.length > 0) pendingSpace = true;
      lastBlock = block;
    }
    for (const ch of data.split("")) {
      if (count === raw && index === null && !skipped) index = folded.length;
      count++;
      if (skipped) continue;
      if (isPageSpace(ch)) {
        if (folded.length > 0) pendingSpace = true;
      } else {
        if (pendingSpace) folded.push(" ");
        pendingSpace = false;
        folded.push(ch);
      }
    }
  }
  const foldedIdx = index ?? folded.length;
  return {
    before: folded.slice(Math.max(0, foldedIdx - CONTEXT_CHARS), foldedIdx).join(""),
    after: folded.slice(foldedIdx, foldedIdx + CONTEXT_CHARS).join(""),
    foldedIdx,
  };
}

const MAX_CANDIDATES = 9;
const MIN_CONTEXT_LENGTH = 4;

export function locateContext(source: string, context: TextContext): number | null {
  const fold = foldMarkdown(source);
  const at = locateFoldedIndex(fold, context);
  if (at === null) return null;
  return at < fold.text.length ? fold.map[at] : source.length;
}

/**
 * The source range of a selection made on the rendered page. Its ends are anchored on the
 * characters selected, not on the points between them: a selection that starts or ends beside a
 * blank would otherwise take the blank's offset, which for a highlighted word lies outside the
 * "==" marks, and the highlight around the selection would never be found.
 */
export function locateRange(source: string, range: { start: TextContext; end: TextContext }): TextSpan | null {
  const fold = foldMarkdown(source);
  let first = locateFoldedIndex(fold, range.start);
  let past = locateFoldedIndex(fold, range.end);
  if (first === null || past === null) return null;
  while (first < past && fold.text[first] === " ") first++;
  while (past > first && fold.text[past - 1] === " ") past--;
  if (past <= first) return null;
  return { a: fold.map[first], b: fold.map[past - 1] + 1 };
}

function locateFoldedIndex(fold: FoldMap, context: TextContext): number | null {
  let before = context.before;
  let after = context.after;
  while (before.length + after.length >= MIN_CONTEXT_LENGTH) {
    const needle = before + after;
    const candidates: number[] = [];
    for (
      let at = fold.text.indexOf(needle);
      at >= 0 && candidates.length < MAX_CANDIDATES;
      at = fold.text.indexOf(needle, at + 1)
    ) {
      candidates.push(at + before.length);
    }
    if (candidates.length > 0) {
      let best = candidates[0];
      for (const candidate of candidates) {
        if (Math.abs(candidate - context.foldedIdx) < Math.abs(best - context.foldedIdx)) {
          best = candidate;
        }
      }
      return best;
    }
    // Keep the middle, nearest the point, and give up the outer ends a quarter at a time.
    before = before.slice(Math.ceil(before.length / 4));
    after = after.slice(0, after.length - Math.ceil(after.length / 4));
  }
  return null;
}
