// The render layer's rules that look ahead for a closing mark, matched in one forward pass.
//
// As regular expressions (`\[([^\]]*)\]\(([^)]*)\)`, a fenced block's lazy run of lines up to its
// closing fence), each failed try reads on to the end of the text, and the next opening tries
// again: a body of openings that never close costs the square of its length. Here each closing
// mark is looked for once, with a cursor that only moves forward, and an opening whose first
// possible close is missing ends the search, since every later opening would find the same. The
// matches, and so the layer's HTML, are exactly the expressions'.

/** Whether `code` ends a line for `^` and `$` in a multiline expression. */
const endsLine = (code: number): boolean => code === 10 || code === 13 || code === 0x2028 || code === 0x2029;

const startsLine = (text: string, at: number): boolean => at === 0 || endsLine(text.charCodeAt(at - 1));

/** The first offset at or after `from` where `find` answers, kept for the next ask from later on. */
class ForwardSearch {
  private found = -2;

  constructor(private readonly find: (from: number) => number) {}

  /** The first hit at or after `from`; `from` never goes back between asks. */
  from(from: number): number {
    if (this.found === -1) return -1;
    if (this.found < from) this.found = this.find(from);
    return this.found;
  }
}

const searchFor = (text: string, needle: string): ForwardSearch => new ForwardSearch((from) => text.indexOf(needle, from));

/**
 * The text with every `opener` + `text](target)` replaced, as
 * `text.replace(/!?\[([^\]]*)\]\(([^)]*)\)/g, (match, text, target) => …)` with `opener` "![" or "[".
 */
export function replaceBracketLinks(
  text: string,
  opener: "[" | "![",
  replace: (match: string, inner: string, target: string) => string,
): string {
  const closeBracket = searchFor(text, "]");
  const closeParen = searchFor(text, ")");
  let out = "";
  let copied = 0;
  let at = text.indexOf(opener);
  while (at >= 0) {
    const innerStart = at + opener.length;
    const bracket = closeBracket.from(innerStart);
    if (bracket < 0) break;
    if (text.charCodeAt(bracket + 1) === 40 /* ( */) {
      const paren = closeParen.from(bracket + 2);
      if (paren < 0) break;
      out += text.slice(copied, at) + replace(text.slice(at, paren + 1), text.slice(innerStart, bracket), text.slice(bracket + 2, paren));
      copied = paren + 1;
      at = text.indexOf(opener, copied);
    } else {
      at = text.indexOf(opener, at + 1);
    }
  }
  return copied === 0 ? text : out + text.slice(copied);
}

/** The end of the line holding `from`: the first line-ending character at or after it, or the text's end. */
function lineEndFrom(text: string, from: number): number {
  for (let at = from; at < text.length; at++) if (endsLine(text.charCodeAt(at))) return at;
  return text.length;
}

/**
 * The text with every note definition replaced, as
 * `text.replace(/^\[\^([^\]]+)\]: (.*)$/gm, (match, id, rest) => …)`.
 */
export function replaceNoteDefinitions(text: string, replace: (match: string, id: string, rest: string) => string): string {
  const closeBracket = searchFor(text, "]");
  let out = "";
  let copied = 0;
  let at = text.indexOf("[^");
  while (at >= 0) {
    let next = at + 1;
    if (startsLine(text, at)) {
      const bracket = closeBracket.from(at + 2);
      if (bracket < 0) break;
      if (bracket > at + 2 && text.startsWith(": ", bracket + 1)) {
        const end = lineEndFrom(text, bracket + 3);
        out += text.slice(copied, at) + replace(text.slice(at, end), text.slice(at + 2, bracket), text.slice(bracket + 3, end));
        copied = end;
        next = end;
      }
    }
    at = text.indexOf("[^", next);
  }
  return copied === 0 ? text : out + text.slice(copied);
}

/**
 * The text with every note marker replaced, as `text.replace(/\[\^([^\]]+)\](?!:)/g, (match, id) => …)`.
 */
export function replaceNoteMarkers(text: string, replace: (match: string, id: string) => string): string {
  const closeBracket = searchFor(text, "]");
  let out = "";
  let copied = 0;
  let at = text.indexOf("[^");
  while (at >= 0) {
    let next = at + 1;
    const bracket = closeBracket.from(at + 2);
    if (bracket < 0) break;
    if (bracket > at + 2 && text.charCodeAt(bracket + 1) !== 58 /* : */) {
      out += text.slice(copied, at) + replace(text.slice(at, bracket + 1), text.slice(at + 2, bracket));
      copied = bracket + 1;
      next = copied;
    }
    at = text.indexOf("[^", next);
  }
  return copied === 0 ? text : out + text.slice(copied);
}

const FENCE = "```";

/** The openings of fenced blocks: "```" at a line's start (as `^` sees one), in order. */
class FenceOpenings {
  constructor(private readonly text: string) {}

  from(from: number): number {
    let at = this.text.indexOf(FENCE, from);
    while (at >= 0 && !startsLine(this.text, at)) at = this.text.indexOf(FENCE, at + 1);
    return at;
  }
}

/** Where a closing fence line that starts at `at` (after a line feed) ends, or -1 if none starts there. */
function closingFenceEnd(text: string, at: number): number {
  if (!text.startsWith(FENCE, at)) return -1;
  let end = at + FENCE.length;
  while (end < text.length && (text.charCodeAt(end) === 32 || text.charCodeAt(end) === 9)) end++;
  return end === text.length || endsLine(text.charCodeAt(end)) ? end : -1;
}

/** The closing fences in order: each a line after a line feed of "```" and blanks or tabs only. */
class ClosingFences {
  private start = -2;
  private end = -1;

  constructor(private readonly text: string) {}

  /** The first closing fence that starts at or after `from` (never going back), with its end. */
  from(from: number): { start: number; end: number } | null {
    if (this.start === -1) return null;
    if (this.start < from) {
      const text = this.text;
      let lineStart = from > 0 && text.charCodeAt(from - 1) === 10 ? from : text.indexOf("\n", from) + 1;
      this.start = -1;
      while (lineStart > 0) {
        const end = closingFenceEnd(text, lineStart);
        if (end >= 0) {
          this.start = lineStart;
          this.end = end;
          break;
        }
        lineStart = text.indexOf("\n", lineStart) + 1;
      }
      if (this.start === -1) return null;
    }
    return { start: this.start, end: this.end };
  }
}

interface FencedBlock {
  start: number;
  infoEnd: number;
  closingStart: number;
  closingEnd: number;
}

/**
 * Every closed fenced block in order, as `^```([^\n]*)\n((?:[^\n]*\n)*?)(```[ \t]*)$` with the
 * flags g and m finds them; answers whether no opening was left without its close.
 */
function scanFencedBlocks(text: string, onBlock: (block: FencedBlock) => void): boolean {
  const openings = new FenceOpenings(text);
  const closings = new ClosingFences(text);
  for (let at = openings.from(0); at >= 0; ) {
    const infoEnd = text.indexOf("\n", at + FENCE.length);
    if (infoEnd < 0) return false;
    const closing = closings.from(infoEnd + 1);
    if (!closing) return false;
    onBlock({ start: at, infoEnd, closingStart: closing.start, closingEnd: closing.end });
    at = openings.from(closing.end);
  }
  return true;
}

/**
 * The text with every closed fenced block replaced, as
 * `text.replace(/^```([^\n]*)\n((?:[^\n]*\n)*?)(```[ \t]*)$/gm, (match, info, lines, closing) => …)`.
 */
export function replaceFencedBlocks(
  text: string,
  replace: (match: string, info: string, lines: string, closing: string) => string,
): string {
  let out = "";
  let copied = 0;
  scanFencedBlocks(text, ({ start, infoEnd, closingStart, closingEnd }) => {
    out +=
      text.slice(copied, start) +
      replace(
        text.slice(start, closingEnd),
        text.slice(start + FENCE.length, infoEnd),
        text.slice(infoEnd + 1, closingStart),
        text.slice(closingStart, closingEnd),
      );
    copied = closingEnd;
  });
  return copied === 0 ? text : out + text.slice(copied);
}

/**
 * Whether every fenced block opened in `text` closes again within it, as the fenced-block rule
 * matches them: no opening is left to run on into whatever follows.
 */
export const fencesAllClosed = (text: string): boolean => scanFencedBlocks(text, () => {});

/** The text with every code span replaced, as `text.replace(/`([^`\n]+)`/g, (match, code) => …)`. */
export function replaceCodeSpans(text: string, replace: (code: string) => string): string {
  return replaceCodeSpanRuns(text, (codes) => codes.map((code) => replace(code)).join(""));
}

/**
 * As `replaceCodeSpans`, with the spans that follow one another with nothing between them given
 * together: a line of them is one replacement rather than one for every few characters.
 */
export function replaceCodeSpanRuns(text: string, replace: (codes: string[]) => string): string {
  const lineFeed = searchFor(text, "\n");
  const parts: string[] = [];
  let run: string[] = [];
  let copied = 0;
  let at = text.indexOf("`");
  while (at >= 0) {
    const close = text.indexOf("`", at + 1);
    if (close < 0) break;
    const feed = lineFeed.from(at + 1);
    if (close === at + 1 || (feed >= 0 && feed < close)) {
      at = close;
      continue;
    }
    if (copied < at) {
      if (run.length > 0) parts.push(replace(run));
      run = [];
      parts.push(text.slice(copied, at));
    }
    run.push(text.slice(at + 1, close));
    copied = close + 1;
    at = text.indexOf("`", copied);
  }
  if (copied === 0) return text;
  if (run.length > 0) parts.push(replace(run));
  if (copied < text.length) parts.push(text.slice(copied));
  return parts.join("");
}
