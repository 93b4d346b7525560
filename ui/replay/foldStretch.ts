// A stretch of a replay's text whose fold, read alone, is the whole text's fold there, and the
// search for a sentence within one around a change.
import { foldWalk, type FoldMap } from "../journal/foldMap";
import { lowerBound, type ReplayBuffer } from "./replayBuffer";

// The fold reads Markdown a line at a time and, within a line, from one blank to the next, save for
// the bracketed forms ("[^id]", "[text](target)", "![alt](target)") whose closing marks it looks for
// further on, and the note definitions it skips to the line's end. So where no bracketed form
// reaches into a stretch of the text, the fold of that stretch alone is the fold of the whole
// text there, and a change can only have made the sentence appear within a stretch around it that
// holds as much folded text as the sentence on each side. Folding that stretch spares folding the
// whole body after every keystroke.

export const TAB = 0x09;
const LINE_FEED = 0x0a;
const CARRIAGE_RETURN = 0x0d;
export const SPACE = 0x20;
const BACKSLASH = 0x5c;
const GREATER_THAN = 0x3e;
const HASH = 0x23;
const DASH = 0x2d;
const STAR = 0x2a;
const PLUS = 0x2b;
const DOT = 0x2e;
const LOWER_H = 0x68;

function isBlank(code: number): boolean {
  return code === SPACE || code === TAB || code === CARRIAGE_RETURN;
}

export function isDigit(code: number): boolean {
  return code >= 0x30 && code <= 0x39;
}

// The marks whose step may take the blank after them: a backslash and the ends of line prefixes
// (and, cautiously, the text's start).
function takesBlankAfter(code: number): boolean {
  return code < 0 || code === BACKSLASH || code === 0x3e || code === 0x23 || code === 0x2d || code === 0x2a || code === 0x2b || code === 0x2e;
}

function isLineStart(text: ReplayBuffer, p: number): boolean {
  return p <= 0 || text.codeAt(p - 1) === LINE_FEED;
}

// A point the fold of the whole text reaches without having read past it: the text's end, or a
// blank or line feed not taken by an escape or a line prefix before it.
function isStretchEnd(text: ReplayBuffer, q: number): boolean {
  if (q >= text.length) return true;
  const code = text.codeAt(q);
  if (!isBlank(code) && code !== LINE_FEED) return false;
  return !takesBlankAfter(text.codeAt(q - 1));
}

// A bracketed form opened at the last `open` mark before `at` whose closing mark (the first `close`
// after it) lies at or after `at`, so that the form may reach across `at`: its two marks, or null.
function formAcross(text: ReplayBuffer, open: string, close: string, at: number): [number, number] | null {
  const opened = text.lastBefore(open, at);
  if (opened < 0) return null;
  const closed = text.firstAfter(close, opened);
  return closed >= at ? [opened, closed] : null;
}

function skipBlanks(text: ReplayBuffer, at: number): number {
  while (text.codeAt(at) === SPACE || text.codeAt(at) === TAB) at++;
  return at;
}

/**
 * Where the prefix of the line that starts at `start` ends (its quote marks, heading marks and list
 * marker, each of which may stand after blanks, read as the fold reads them, a note definition's
 * "[^" aside), and the furthest offset that reading it looks at.
 */
export function linePrefix(text: ReplayBuffer, start: number): { end: number; reach: number } {
  let c = start;
  let at = skipBlanks(text, c);
  while (text.codeAt(at) === GREATER_THAN) {
    c = at + 1;
    if (text.codeAt(c) === SPACE) c++;
    at = skipBlanks(text, c);
  }
  const afterQuotes = at;
  let hashes = 0;
  while (hashes < 6 && text.codeAt(at + hashes) === HASH) hashes++;
  if (hashes > 0 && (text.codeAt(at + hashes) === SPACE || text.codeAt(at + hashes) === TAB)) {
    c = at + hashes + 1;
    at = skipBlanks(text, c);
  }
  let d = at;
  const mark = text.codeAt(at);
  if ((mark === DASH || mark === STAR || mark === PLUS) && text.codeAt(at + 1) === SPACE) {
    c = at + 2;
  } else {
    while (isDigit(text.codeAt(d))) d++;
    if (d > at && text.codeAt(d) === DOT && text.codeAt(d + 1) === SPACE) c = d + 2;
  }
  return { end: c, reach: Math.max(afterQuotes + 7, at + 3, c + 3, d + 3) };
}

// The start of a note definition line that the fold skips across p, or -1: one with a "[^" where
// its prefix ends, at or before p (a stretch that starts inside a line does not read that line's
// prefix). The "[^" is the line's first "[", whatever other brackets the skipped text holds.
function definitionInto(text: ReplayBuffer, p: number): number {
  if (isLineStart(text, p)) return -1;
  const lineStart = text.lastBefore("\n", p) + 1;
  const square = text.firstAfter("[", lineStart - 1);
  if (square < 0 || square > p || text.charAt(square + 1) !== "^") return -1;
  return linePrefix(text, lineStart).end === square ? lineStart : -1;
}

// A character the fold writes as itself in a step that reads nothing after it, and that no line
// prefix, link or note can take: a point after one is a fresh step of the fold, unless an address
// runs across it.
function isOrdinary(code: number): boolean {
  switch (code) {
    case -1:
    case LINE_FEED:
    case CARRIAGE_RETURN:
    case TAB:
    case SPACE:
    case BACKSLASH:
    case 0x21: // !
    case 0x5b: // [
    case 0x5d: // ], whose next character decides a link or a note
    case STAR:
    case 0x5f: // _
    case 0x7e: // ~
    case 0x60: // backtick
    case 0x3d: // =
    case LOWER_H:
    case 0x3a: // :, of an address or a note definition
    case GREATER_THAN:
    case HASH:
    case DASH:
    case PLUS:
    case DOT:
      return false;
    default:
      return !isDigit(code);
  }
}

/** How far back an address's "h" may stand and still read past a point. */
const ADDRESS_MARK_LENGTH = 8;

// Whether p falls between two characters of a run that the fold writes one by one: after an
// ordinary character, with no "h" close enough before it to open an address that reads across p.
function isRunBreak(text: ReplayBuffer, p: number): boolean {
  if (!isOrdinary(text.codeAt(p - 1))) return false;
  for (let i = Math.max(0, p - ADDRESS_MARK_LENGTH); i < p; i++) if (text.codeAt(i) === LOWER_H) return false;
  return true;
}

// The colon of an address that the run holding p may have begun before p, or -1: the last colon
// before p with no blank between it and p.
function colonOfRun(text: ReplayBuffer, p: number): number {
  const colon = text.lastBefore(":", p);
  if (colon < 0) return -1;
  for (let i = p - 1; i > colon; i--) {
    const code = text.codeAt(i);
    if (isBlank(code) || code === LINE_FEED) return -1;
  }
  return colon;
}

// The nearest point at or before p where the fold of the whole text takes a fresh step: a line
// start; a blank that no escape takes, past the line's prefix; or a break in a run of ordinary
// characters, so that a long run without a blank (a long word, a line of markup) is not taken
// whole. Inside a possible address, the walk goes on from the address's colon.
function stretchStartAtOrBefore(text: ReplayBuffer, p: number): number {
  let lineStart = -1;
  let prefixEnd = -1;
  for (;;) {
    if (isLineStart(text, p)) return p;
    if (isBlank(text.codeAt(p - 1))) {
      if (text.codeAt(p - 2) !== BACKSLASH) {
        const start = text.lastBefore("\n", p) + 1;
        if (start !== lineStart) {
          lineStart = start;
          prefixEnd = linePrefix(text, start).end;
        }
        if (p >= prefixEnd) return p;
      }
    } else if (isRunBreak(text, p)) {
      const colon = colonOfRun(text, p);
      if (colon < 0) return p;
      p = colon;
      continue;
    }
    p--;
  }
}

// A stretch that starts inside a line is read after a character that the fold writes as it is,
// so that it is read as the middle of a line, as the whole text's fold reads it there, and not as
// a line with a prefix of its own.
const MID_LINE = "\u0001";

/** The fold of the stretch [p, q) read alone, and how far it had got at each mark (offsets in the stretch). */
function foldStretch(text: ReplayBuffer, p: number, q: number, marks: number[]): { fold: FoldMap; reached: number[] } {
  if (isLineStart(text, p)) return foldWalk(text.slice(p, q), marks);
  const { fold, reached } = foldWalk(MID_LINE + text.slice(p, q), marks.map((mark) => mark + 1));
  return {
    fold: { text: fold.text.slice(1), map: fold.map.slice(1).map((offset) => offset - 1) },
    reached: reached.map((length) => (length < 0 ? length : length - 1)),
  };
}

/**
 * The stretch [p, q) around [from, to), widened until no bracketed form reaches across either end:
 * the fold of such a stretch alone is the whole text's fold there.
 */
function closedStretch(text: ReplayBuffer, from: number, to: number): [number, number] {
  let p = from;
  let q = to;
  for (;;) {
    p = stretchStartAtOrBefore(text, p);
    while (!isStretchEnd(text, q)) q++;
    const square = formAcross(text, "[", "]", p);
    const round = formAcross(text, "(", ")", p);
    const definition = definitionInto(text, p);
    if (square || round || definition >= 0) {
      p = Math.min(square?.[0] ?? p, round?.[0] ?? p, definition >= 0 ? definition : p);
      continue;
    }
    const squareEnd = formAcross(text, "[", "]", q);
    const roundEnd = formAcross(text, "(", ")", q);
    if (squareEnd || roundEnd) {
      q = Math.max(squareEnd?.[1] ?? q, roundEnd?.[1] ?? q) + 1;
      continue;
    }
    return [p, q];
  }
}

/**
 * The whole text's fold before a line start at which no bracketed form reaches across: its last
 * characters, as many as a sentence needs before it. The fold there depends only on the text before
 * that start, so it holds while no change reaches back to it, and a search around a later change
 * need not fold back again through a long run that shows nothing (note definitions, blank lines, a
 * long link's target) to find the text before the sentence.
 */
export class FoldContext {
  private start = -1;
  private tail = "";
  /** Whether `tail` is the whole fold before `start`, shorter than a sentence needs. */
  private whole = false;

  /** A change was made at `at`. */
  changedAt(at: number): void {
    if (at <= this.start) this.start = -1;
  }

  /** The line start, at or before `from`, where a stretch may begin with the fold before it known; 0 for none. */
  startFor(text: ReplayBuffer, from: number): number {
    const start = this.start;
    if (start <= 0 || start > from) return 0;
    const clean = !formAcross(text, "[", "]", start) && !formAcross(text, "(", ")", start);
    return clean ? start : 0;
  }

  /** What is known of the fold before a stretch's start p: all of it at the text's start. */
  before(p: number): { tail: string; whole: boolean } {
    if (p <= 0) return { tail: "", whole: true };
    return p === this.start ? { tail: this.tail, whole: this.whole } : { tail: "", whole: false };
  }

  /** The fold before a line start, `whole` when it is all of it, else at least `need` characters. */
  keep(start: number, folded: string, whole: boolean, need: number): void {
    if (!whole && folded.length < need) return;
    this.start = start;
    this.whole = whole && folded.length < need;
    this.tail = folded.slice(-need);
  }
}

/**
 * Whether the folded sentence `folded` stands in the fold of the text around [start, end): a change there
 * that wrote and took away no bracket, or, with `end` at the text's end, any change after which
 * the fold before `start` reads as it did.
 */
export function appearedNear(text: ReplayBuffer, folded: string, start: number, end: number, context: FoldContext): boolean {
  const need = folded.length + 1;
  const from = Math.floor(start);
  const to = Math.ceil(end);
  let known = context.startFor(text, from);
  const lineStart = text.lastBefore("\n", from) + 1;
  // Each wider stretch starts its walk for a start and an end beyond the last one's, so that a long
  // run without a blank is walked once rather than at every widening.
  let p = from;
  let q = to;
  for (let reach = Math.max(need, 32); ; reach *= 2) {
    const seed = Math.max(known, Math.min(from - reach, p - 1));
    [p, q] = closedStretch(text, Math.max(0, seed), Math.min(text.length, Math.max(to + reach, q + 1)));
    const marks = lineStart > p && lineStart <= from ? [lineStart - p] : [];
    const { fold, reached } = foldStretch(text, p, q, marks);
    const { tail, whole } = context.before(p);
    const joint = tail !== "" && fold.text !== "" ? " " : "";
    const left = tail.length + joint.length + lowerBound(fold.map, from - p);
    const right = fold.map.length - lowerBound(fold.map, to - p);
    if (!(whole || left >= need)) {
      // Too little shows between the known start and the change: the stretch reaches back past it.
      if (p <= known) known = 0;
      continue;
    }
    if (q !== text.length && right < need) continue;
    if (marks.length > 0 && reached[0] >= 0) {
      const cut = fold.text.slice(0, reached[0]);
      context.keep(lineStart, tail !== "" && cut !== "" ? `${tail} ${cut}` : tail + cut, whole, need);
    }
    return `${tail}${joint}${fold.text}`.includes(folded);
  }
}

/**
 * The whole text's fold from a point with at least `need` folded characters before `start` (or
 * from the text's start) to the text's end, its offsets those of the whole text.
 */
/** The longest piece folded at once when reaching back for folded text. */
const MAX_PIECE = 8192;

export function foldToEnd(text: ReplayBuffer, start: number, need: number): FoldMap {
  const from = Math.floor(start);
  let reach = Math.max(need, 32);
  let [p] = closedStretch(text, Math.max(0, from - reach), text.length);
  let count = lowerBound(foldStretch(text, p, text.length, []).fold.map, from - p);
  // Further back, each piece between two starts is folded once and counted, and the start is then
  // moved only as far back as the count needs: a long run that shows little (note definitions,
  // blank lines) is not folded again at every widening, nor much of the text before it.
  while (p > 0 && count < need) {
    reach = Math.min(reach * 2, MAX_PIECE);
    const [next] = closedStretch(text, Math.max(0, p - reach), text.length);
    const piece = foldStretch(text, next, p, []).fold;
    if (count + piece.text.length >= need) {
      [p] = closedStretch(text, next + piece.map[piece.text.length - (need - count)], text.length);
      break;
    }
    count += piece.text.length;
    p = next;
  }
  const fold = foldStretch(text, p, text.length, []).fold;
  return { text: fold.text, map: p === 0 ? fold.map : fold.map.map((offset) => offset + p) };
}
