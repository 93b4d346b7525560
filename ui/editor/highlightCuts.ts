// Where the render layer's highlight may be cut: after a line break that no Markdown rule's match
// can run across. Highlighting the pieces between such cuts one by one gives the very HTML of the
// whole, and each rule then runs over a short string instead of the whole body.

import { fencesAllClosed, replaceBracketLinks, replaceFencedBlocks } from "./layerMatchers";

// Rules whose matches could run over a line break: bracketed links, images and notes (their
// `[^\]]*` and `[^)]*` parts take line breaks) and fenced code blocks. Everything else stays on
// its line. Escaped characters, code spans and fenced blocks hide the brackets in them before
// those rules run, and images hide theirs before the links and notes; the check below does the
// same, with the layer's own matchers where an expression would read on to the end of the text.
const ESCAPED_RE = /\\([*_#[\]()\\`~\-!])/g;
const CODE_SPAN_RE = /`([^`\n]+)`/g;
const FENCE_LINE_RE = /^```/m;

const closedAfterLast = (text: string, open: string, close: string): boolean =>
  text.lastIndexOf(open) < text.lastIndexOf(close) || !text.includes(open);

/**
 * Whether no rule's match can run from `piece` (ending in a line break, starting where no match
 * runs in from before) into the text after it: after its escapes and code spans are hidden, every
 * fenced block in it closed within it, and every "[" and "(" closed again after the last one
 * opened, with images hidden or not.
 */
export function endsCleanly(piece: string): boolean {
  let hidden = piece.replace(ESCAPED_RE, "e").replace(CODE_SPAN_RE, "c");
  if (FENCE_LINE_RE.test(piece)) {
    // The layer escapes a carriage return before its fence rule runs, so there it starts no line.
    hidden = hidden.replace(/\r/g, "r");
    if (!fencesAllClosed(hidden)) return false;
    // A fenced block hides the brackets in it from the rules after it, as code spans do.
    hidden = replaceFencedBlocks(hidden, () => "f");
  }
  if (!closedAfterLast(hidden, "[", "]") || !closedAfterLast(hidden, "(", ")")) return false;
  const imagesHidden = replaceBracketLinks(hidden, "![", () => "i");
  return closedAfterLast(imagesHidden, "[", "]") && closedAfterLast(imagesHidden, "(", ")");
}

// About how long a piece is made: short enough that every step of the highlight works on a
// string the engine keeps among its small ones, long enough that the steps' own cost is nothing.
const PIECE_LENGTH = 4096;

/**
 * The body cut into pieces of about `pieceLength` characters where `endsCleanly` allows it, after
 * a line break or inside a long line. A piece that cannot end where it should is tried again at
 * twice its length, so the checks read each character a bounded number of times.
 */
export function highlightPieces(body: string, pieceLength = PIECE_LENGTH): string[] {
  const pieces: string[] = [];
  const lines = new LineScanner(body);
  let start = 0;
  while (start < body.length) {
    let want = pieceLength;
    let end = body.length;
    while (start + want < body.length) {
      const at = lines.cutFrom(start + want);
      if (at >= body.length) break;
      if (endsCleanly(body.slice(start, at))) {
        end = at;
        break;
      }
      want = at - start + want;
    }
    pieces.push(body.slice(start, end));
    start = end;
  }
  return pieces;
}

// Inside a line, a piece may end after a blank or a ">" (no rule's match ends there looking at
// what follows) and before anything a line-start rule would take for a line's start: a fence, a
// heading, a note definition, a list marker or a number. The line must not be one of those
// itself (they style the whole line), nor hold before the cut any character that opens an escape,
// a code span or emphasis, whose matches run on to a closing mark or the line's end, nor the "]:"
// of a definition whose id began on a line before.
const LINE_WIDE_START = /[#[`]/;
const OPENS_INLINE_RUN = /[\\`*_=~\n]|\]:/g;
const startsLineRule = (code: number): boolean =>
  code === BACKTICK || code === HASH || code === OPEN_BRACKET || code === HYPHEN || (code >= DIGIT_0 && code <= DIGIT_9);

/** The lines of a body read forward: where a piece may end at or after a point. */
class LineScanner {
  private lineStart = 0;
  private lineBreak: number;
  // The first character in the current line that opens an inline run, or its end.
  private firstRunMark = -1;

  constructor(private readonly body: string) {
    this.lineBreak = this.breakFrom(0);
  }

  /** The first offset at or after `from` (which never goes back) where a piece may end. */
  cutFrom(from: number): number {
    const body = this.body;
    while (this.lineBreak < from - 1) {
      this.lineStart = this.lineBreak + 1;
      this.lineBreak = this.breakFrom(this.lineStart);
      this.firstRunMark = -1;
    }
    if (from === this.lineStart) return from;
    const lineEnd = Math.min(body.length, this.lineBreak + 1);
    if (LINE_WIDE_START.test(body[this.lineStart])) return lineEnd;
    if (this.firstRunMark < 0) {
      OPENS_INLINE_RUN.lastIndex = this.lineStart;
      const mark = OPENS_INLINE_RUN.exec(body);
      this.firstRunMark = mark ? mark.index : body.length;
    }
    // A cut is looked for only this far: a line that offers none soon (one long list of markers)
    // is taken whole rather than read through to its end for each piece.
    const last = Math.min(this.firstRunMark, this.lineBreak, from + CUT_SEARCH);
    for (let at = from; at < last; at++) {
      const before = body.charCodeAt(at - 1);
      if ((before === BLANK || before === GREATER_THAN) && !startsLineRule(body.charCodeAt(at))) return at;
    }
    return lineEnd;
  }

  private breakFrom(from: number): number {
    const at = this.body.indexOf("\n", from);
    return at < 0 ? this.body.length : at;
  }
}

const CUT_SEARCH = 1024;
const BLANK = 32;
const GREATER_THAN = 62;
const BACKTICK = 96;
const HASH = 35;
const OPEN_BRACKET = 91;
const HYPHEN = 45;
const DIGIT_0 = 48;
const DIGIT_9 = 57;
