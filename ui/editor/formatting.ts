// Inline formatting of the Markdown body: toggling bold, italic, highlight and strike-through
// marks on the selection, and wrapping a selection in a typed pair of characters. Pure text
// functions; the editor applies their results.

export type FormatKind = "bold" | "italic" | "highlight" | "strike";

export const FORMAT_MARKERS: Readonly<Record<FormatKind, string>> = {
  bold: "**",
  italic: "*",
  highlight: "==",
  strike: "~~",
};

// Tested against one UTF-16 code unit at a time, so a lone surrogate is never a word character.
export const WORD_CHAR_RE = /^[\p{L}\p{N}_'\u2019-]$/u;

export { ITALIC_MARKER_KEY, italicMarker } from "../preferences/preferences";

export interface FormatEdit {
  body: string;
  selStart: number;
  selEnd: number;
}

type Side = "in" | "out";

interface Piece {
  start: number;
  end: number;
}

interface Placement {
  start: Side;
  end: Side;
}

const PAIR_CLOSERS: Readonly<Record<string, string>> = {
  "*": "*",
  _: "_",
  "`": "`",
  "~": "~",
  '"': '"',
  "'": "'",
  "(": ")",
  "[": "]",
  "{": "}",
};

function isWordChar(text: string, index: number): boolean {
  return index >= 0 && index < text.length && WORD_CHAR_RE.test(text[index]);
}

export function wordAt(text: string, pos: number): { start: number; end: number } | null {
  let start = pos;
  let end = pos;
  while (isWordChar(text, start - 1)) start--;
  while (isWordChar(text, end)) end++;
  return start === end ? null : { start, end };
}

export function markerRunBefore(text: string, pos: number, ch: string): number {
  let count = 0;
  while (pos - count - 1 >= 0 && text[pos - count - 1] === ch) count++;
  return count;
}

export function markerRunAfter(text: string, pos: number, ch: string): number {
  let count = 0;
  while (pos + count < text.length && text[pos + count] === ch) count++;
  return count;
}

// Stars serve both bold and italic, so a run of three stars is both at once: italic wears any odd
// run, the doubled markers any run of two or more.
export function wearsMarker(kind: FormatKind, count: number): boolean {
  return kind === "italic" ? count % 2 === 1 : count >= 2;
}

export function nonBlankLines(text: string, from: number, to: number): Piece[] {
  const pieces: Piece[] = [];
  let lineStart = from;
  while (lineStart <= to) {
    const breakAt = text.indexOf("\n", lineStart);
    const lineEnd = breakAt === -1 || breakAt >= to ? to : breakAt;
    let start = lineStart;
    let end = lineEnd;
    while (start < end && /\s/.test(text[start])) start++;
    while (end > start && /\s/.test(text[end - 1])) end--;
    if (start < end) pieces.push({ start, end });
    if (lineEnd === to) break;
    lineStart = lineEnd + 1;
  }
  return pieces;
}

export function markerPlacement(
  text: string,
  piece: Piece,
  kind: FormatKind,
  marker: string,
): Placement | null {
  const ch = marker[0];
  const longEnough = piece.end - piece.start >= marker.length;
  let start: Side | null = null;
  if (longEnough && wearsMarker(kind, markerRunAfter(text, piece.start, ch))) start = "in";
  else if (wearsMarker(kind, markerRunBefore(text, piece.start, ch))) start = "out";
  let end: Side | null = null;
  if (longEnough && wearsMarker(kind, markerRunBefore(text, piece.end, ch))) end = "in";
  else if (wearsMarker(kind, markerRunAfter(text, piece.end, ch))) end = "out";
  return start && end ? { start, end } : null;
}

function insertPair(text: string, pos: number, marker: string): FormatEdit {
  const caret = pos + marker.length;
  return { body: text.slice(0, pos) + marker + marker + text.slice(pos), selStart: caret, selEnd: caret };
}

export function toggleInlineFormat(
  text: string,
  selStart: number,
  selEnd: number,
  kind: FormatKind,
  italicPreference: string = "*",
): FormatEdit {
  let marker = kind === "italic" ? italicPreference : FORMAT_MARKERS[kind];
  let from = Math.min(selStart, selEnd);
  let to = Math.max(selStart, selEnd);
  if (from === to) {
    const word = wordAt(text, from);
    if (!word) return insertPair(text, from, marker);
    from = word.start;
    to = word.end;
  }
  const pieces = nonBlankLines(text, from, to);
  if (pieces.length === 0) return insertPair(text, from, marker);

  let placements = pieces.map((piece) => markerPlacement(text, piece, kind, marker));
  let allWear = placements.every((placement) => placement !== null);
  if (!allWear && kind === "italic") {
    const other = marker === "*" ? "_" : "*";
    const otherPlacements = pieces.map((piece) => markerPlacement(text, piece, kind, other));
    if (otherPlacements.every((placement) => placement !== null)) {
      marker = other;
      placements = otherPlacements;
      allWear = true;
    }
  }

  const m = marker.length;
  let body = "";
  let copiedTo = 0;
  let newStart = 0;
  let newEnd = 0;
  pieces.forEach((piece, index) => {
    const placement = placements[index];
    const innerStart = placement?.start === "in" ? piece.start + m : piece.start;
    // A piece made only of marker characters would otherwise end its inner text before it begins.
    const innerEnd = Math.max(innerStart, placement?.end === "in" ? piece.end - m : piece.end);
    let innerAt: number;
    if (allWear && placement) {
      const outerStart = placement.start === "out" ? piece.start - m : piece.start;
      const outerEnd = placement.end === "out" ? piece.end + m : piece.end;
      body += text.slice(copiedTo, outerStart);
      innerAt = body.length;
      body += text.slice(innerStart, innerEnd);
      copiedTo = outerEnd;
    } else if (placement) {
      body += text.slice(copiedTo, innerStart);
      innerAt = body.length;
      body += text.slice(innerStart, innerEnd);
      copiedTo = innerEnd;
    } else {
      body += text.slice(copiedTo, piece.start) + marker;
      innerAt = body.length;
      body += text.slice(piece.start, piece.end);
      copiedTo = piece.end;
    }
    if (index === 0) newStart = innerAt;
    newEnd = body.length;
    if (!allWear && !placement) body += marker;
  });
  body += text.slice(copiedTo);
  return { body, selStart: newStart, selEnd: newEnd };
}

export function pairCloser(key: string): string | null {
  return Object.prototype.hasOwnProperty.call(PAIR_CLOSERS, key) ? PAIR_CLOSERS[key] : null;
}

export function wrapSelection(
  text: string,
  start: number,
  end: number,
  open: string,
  close: string,
): FormatEdit {
  return {
    body: text.slice(0, start) + open + text.slice(start, end) + close + text.slice(end),
    selStart: start + open.length,
    selEnd: end + open.length,
  };
}
