// Views show entries rendered while every change is made to the Markdown source. The fold reduces
// Markdown to the text a reader sees, each visible character tied to its source offset, so that a
// sentence, a highlight or a point on screen can be found again in the source by its visible words
// (the highlights in highlights.ts, places on the page in pageContext.ts).
import { NextIndex } from "./nextIndex";

export interface FoldMap {
  text: string;
  map: number[];
}

export interface TextSpan {
  a: number;
  b: number;
}

export const EMPHASIS_CHARS: readonly string[] = ["*", "_", "~", "`"];
function isFoldSpace(ch: string): boolean {
  return ch === " " || ch === "\t" || ch === "\n" || ch === "\r";
}

// The rendered page also shows no-break spaces as gaps between words.
export function isPageSpace(ch: string): boolean {
  return isFoldSpace(ch) || ch === "\u00a0";
}

function isEmphasis(ch: string): boolean {
  return EMPHASIS_CHARS.includes(ch);
}

function isDigit(ch: string | undefined): boolean {
  return ch !== undefined && ch >= "0" && ch <= "9";
}

// The folded text and its offsets are written into arrays kept from one fold to the next: fresh
// memory of a long entry's size costs more to touch than the fold itself. No fold runs inside
// another, so one pair serves them all. They grow as a fold needs, never to more than its source
// (a run of white space gives at most one blank); past `SCRATCH_KEPT` a fold's arrays are its own.
let scratchCodes = new Uint16Array(1024);
let scratchOffsets = new Int32Array(1024);
const SCRATCH_KEPT = 1 << 20;
// Characters per String.fromCharCode call, well within any engine's bound on arguments.
const CHARS_PER_CALL = 8192;

class FoldWriter {
  private codes = scratchCodes;
  private offsets = scratchOffsets;
  private size = 0;
  private pendingSpace = -1;

  private ensure(room: number): void {
    if (this.size + room <= this.codes.length) return;
    const length = Math.max(this.codes.length * 2, this.size + room);
    const codes = new Uint16Array(length);
    const offsets = new Int32Array(length);
    codes.set(this.codes.subarray(0, this.size));
    offsets.set(this.offsets.subarray(0, this.size));
    this.codes = codes;
    this.offsets = offsets;
    if (length <= SCRATCH_KEPT) {
      scratchCodes = codes;
      scratchOffsets = offsets;
    }
  }

  space(offset: number): void {
    if (this.pendingSpace < 0) this.pendingSpace = offset;
  }

  private flushSpace(): void {
    if (this.pendingSpace >= 0 && this.size > 0) {
      this.ensure(1);
      this.codes[this.size] = 0x20;
      this.offsets[this.size++] = this.pendingSpace;
    }
    this.pendingSpace = -1;
  }

  emit(ch: string, offset: number): void {
    this.flushSpace();
    this.ensure(1);
    this.codes[this.size] = ch.charCodeAt(0);
    this.offsets[this.size++] = offset;
  }

  /** The source's characters from `from` to `to`, each standing for itself. */
  emitRun(source: string, from: number, to: number): void {
    this.flushSpace();
    this.ensure(to - from);
    for (let k = from; k < to; k++) {
      this.codes[this.size] = source.charCodeAt(k);
      this.offsets[this.size++] = k;
    }
  }

  get length(): number {
    return this.size;
  }

  text(): string {
    const parts: string[] = [];
    for (let at = 0; at < this.size; at += CHARS_PER_CALL) {
      const codes = this.codes.subarray(at, Math.min(this.size, at + CHARS_PER_CALL));
      // A typed array serves as the argument list directly; spreading it went through its iterator.
      parts.push(String.fromCharCode.apply(null, codes as unknown as number[]));
    }
    return parts.join("");
  }

  result(): FoldMap {
    // Written into an array made at its length: Array.from reads a typed array through its
    // iterator, several times slower.
    const map = new Array<number>(this.size);
    for (let k = 0; k < this.size; k++) map[k] = this.offsets[k];
    return { text: this.text(), map };
  }
}

// Characters the fold treats as nothing but themselves: not white space, an escape, an image or
// link opening, an emphasis mark, "=" or the "h" that may open an address.
function isPlainCode(code: number): boolean {
  switch (code) {
    case 0x0a: // line feed
    case 0x0d: // carriage return
    case 0x09: // tab
    case 0x20: // space
    case 0x5c: // backslash
    case 0x21: // !
    case 0x5b: // [
    case 0x2a: // *
    case 0x5f: // _
    case 0x7e: // ~
    case 0x60: // backtick
    case 0x3d: // =
    case 0x68: // h
      return false;
    default:
      return true;
  }
}

// The closing marks that bracketed forms look ahead for, found once each however many openings
// ask (a long line of "[" would otherwise search the rest of the text from every one of them).
interface Closers {
  bracket: NextIndex;
  paren: NextIndex;
  /**
   * The furthest offset read by a choice whose outcome the walk did not step past: a note
   * definition's colon (the line it skips may end before it) or the colon that kept a "[^" from
   * being a reference.
   */
  horizon: number;
}

function closersOf(source: string): Closers {
  return { bracket: new NextIndex(source, "]"), paren: new NextIndex(source, ")"), horizon: -1 };
}

function skipBlanks(source: string, at: number): number {
  while (source[at] === " " || source[at] === "\t") at++;
  return at;
}

// The offset where a line's block prefix (quote marks, heading marks, list marker) ends, or -1
// when the line is a note definition, which shows nothing at all in place. The marks may stand
// after blanks, as those of a nested list item or of a quote inside one do; blanks that lead to
// no mark are left to the walk, which reads them as the gap they show.
function linePrefixEnd(source: string, start: number, closers: Closers): number {
  let c = start;
  let at = skipBlanks(source, c);
  while (source[at] === ">") {
    c = at + 1;
    if (source[c] === " ") c++;
    at = skipBlanks(source, c);
  }
  let hashes = 0;
  while (hashes < 6 && source[at + hashes] === "#") hashes++;
  if (hashes > 0 && (source[at + hashes] === " " || source[at + hashes] === "\t")) {
    c = at + hashes + 1;
    at = skipBlanks(source, c);
  }
  if ((source[at] === "-" || source[at] === "*" || source[at] === "+") && source[at + 1] === " ") {
    c = at + 2;
  } else {
    let d = at;
    while (isDigit(source[d])) d++;
    if (d > at && source[d] === "." && source[d + 1] === " ") c = d + 2;
  }
  if (source.startsWith("[^", c)) {
    const close = closers.bracket.at(c + 2);
    if (close >= 0 && source[close + 1] === ":") {
      closers.horizon = Math.max(closers.horizon, close + 1);
      return -1;
    }
  }
  return c;
}

/**
 * Where the block marks (quote marks, heading marks, list marker) of the line that starts at
 * `start` end, as the fold reads them; -1 when the line is a note definition.
 */
export function lineMarksEnd(source: string, start: number): number {
  return linePrefixEnd(source, start, closersOf(source));
}

// Where the text of a bracketed construct "[text](target)" whose "[" stands at start closes, and
// the offset just past its ")"; null when the brackets do not close that way. The searches may run
// across line ends.
function bracketTargetEnd(source: string, start: number, closers: Closers): { close: number; end: number } | null {
  const close = closers.bracket.at(start + 1);
  if (close < 0 || source[close + 1] !== "(") return null;
  const paren = closers.paren.at(close + 2);
  return paren < 0 ? null : { close, end: paren + 1 };
}

export function foldMarkdown(source: string): FoldMap {
  const out = new FoldWriter();
  walk(source, [], out);
  return out.result();
}

/**
 * The fold of the source, and for each of the ascending offsets in `marks` the length the folded
 * text had when the walk reached that offset, or -1 when the walk stepped over it (a link, an
 * escape, a line prefix or an address that runs across it) or had read past it to decide what
 * came before. Where the walk reached a mark, the fold of the source cut at the mark is the
 * folded text cut at that length: everything before the mark it decided alike without the text
 * after it.
 */
export function foldWalk(source: string, marks: readonly number[]): { fold: FoldMap; reached: number[] } {
  const out = new FoldWriter();
  const reached = walk(source, marks, out);
  return { fold: out.result(), reached };
}

function walk(source: string, marks: readonly number[], out: FoldWriter): number[] {
  const closers = closersOf(source);
  const reached: number[] = [];
  let mark = 0;
  const length = source.length;
  let i = 0;
  let lineStart = true;
  while (i < length) {
    while (mark < marks.length && marks[mark] <= i) {
      reached.push(marks[mark++] === i && closers.horizon < i ? out.length : -1);
    }
    if (!lineStart && isPlainCode(source.charCodeAt(i))) {
      // A run of plain characters, up to the next one that may mean something or a mark.
      const limit = mark < marks.length ? Math.min(length, marks[mark]) : length;
      let end = i + 1;
      while (end < limit && isPlainCode(source.charCodeAt(end))) end++;
      out.emitRun(source, i, end);
      i = end;
      continue;
    }
    if (lineStart) {
      lineStart = false;
      const prefixEnd = linePrefixEnd(source, i, closers);
      if (prefixEnd < 0) {
        const lineEnd = source.indexOf("\n", i);
        i = lineEnd < 0 ? length : lineEnd;
        continue;
      }
      if (prefixEnd !== i) {
        i = prefixEnd;
        continue;
      }
    }
    const ch = source[i];
    if (ch === "\n") {
      out.space(i);
      i++;
      lineStart = true;
      continue;
    }
    if (isFoldSpace(ch)) {
      out.space(i);
      i++;
      continue;
    }
    if (ch === "\\" && i + 1 < length && source[i + 1] !== "\n") {
      out.emit(source[i + 1], i + 1);
      i += 2;
      continue;
    }
    if (ch === "!" && source[i + 1] === "[") {
      const image = bracketTargetEnd(source, i + 1, closers);
      if (image) {
        i = image.end;
        continue;
      }
    }
    if (ch === "[") {
      const referenceEnd = source[i + 1] === "^" ? noteReferenceEnd(source, i, closers) : 0;
      if (referenceEnd > 0) {
        i = referenceEnd;
        continue;
      }
      const link = bracketTargetEnd(source, i, closers);
      if (link) {
        for (let k = i + 1; k < link.close; k++) {
          const inner = source[k];
          if (isFoldSpace(inner)) out.space(k);
          else if (!isEmphasis(inner)) out.emit(inner, k);
        }
        i = link.end;
        continue;
      }
    }
    if (isEmphasis(ch)) {
      i++;
    } else if (ch === "=" && source[i + 1] === "=") {
      i += 2;
    } else if (source.startsWith("http://", i) || source.startsWith("https://", i)) {
      while (i < length && !isFoldSpace(source[i])) i++;
    } else {
      out.emit(ch, i);
      i++;
    }
  }
  while (mark < marks.length) reached.push(marks[mark++] === i && closers.horizon < i ? out.length : -1);
  return reached;
}

// One past the "]" of a note reference whose "[^" stands at start; 0 when there is none there
// (a "]" directly followed by ":" heads a definition, not a reference).
function noteReferenceEnd(source: string, start: number, closers: Closers): number {
  const close = closers.bracket.at(start + 2);
  if (close < 0) return 0;
  if (source[close + 1] !== ":") return close + 1;
  closers.horizon = Math.max(closers.horizon, close + 1);
  return 0;
}

export function foldedText(source: string): string {
  const out = new FoldWriter();
  walk(source, [], out);
  return out.text();
}

export function findFoldedRange(source: string, needle: string): TextSpan | null {
  const folded = foldedText(needle);
  if (folded === "") return null;
  const fold = foldMarkdown(source);
  const at = fold.text.indexOf(folded);
  if (at < 0) return null;
  return { a: fold.map[at], b: fold.map[at + folded.length - 1] + 1 };
}

export function containsFolded(source: string, needle: string): boolean {
  return findFoldedRange(source, needle) !== null;
}
