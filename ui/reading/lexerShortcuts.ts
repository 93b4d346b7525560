// Tokenizers that answer "no token here" from the first characters of the source, where the
// lexer's own rule would have to run its pattern to find out, and leave everything else to the
// rule (by answering false). The page's engine cannot compile several of those patterns and runs
// them by trying every position of the rest of the entry in turn, even where they are anchored at
// its start; the lexer tries them at every block or every piece of a paragraph, so an entry of
// many short paragraphs took seconds to show there (four for 160,000 characters, minutes for a
// megabyte). Each look is a necessary condition of the rule's own pattern, so the tokens are the
// same. A run of blank lines is read here whole.
import type { TokenizerObject, Tokens } from "marked";

const SPACE = 0x20;
const LINE_FEED = 0x0a;
const DASH = 0x2d;
const COLON = 0x3a;
const PIPE = 0x7c;

function isLineTerminator(code: number): boolean {
  return code === LINE_FEED || code === 0x0d || code === 0x2028 || code === 0x2029;
}

// Where the text after up to three blanks starts: every block rule below allows that indentation.
function afterIndent(src: string, from = 0): number {
  let at = from;
  while (at - from < 3 && src.charCodeAt(at) === SPACE) at++;
  return at;
}

// A run of blank lines (spaces allowed), as the lexer's own rule reads it. That rule's pattern
// runs in the engine's slow interpreter for its first calls after a garbage collection, where a
// run of half a million blank lines took a fifth of a second.
function space(src: string): Tokens.Space | undefined {
  let end = 0;
  for (let at = 0; ; at++) {
    while (src.charCodeAt(at) === SPACE) at++;
    if (at >= src.length) {
      end = src.length;
      break;
    }
    if (src.charCodeAt(at) !== LINE_FEED) break;
    end = at + 1;
  }
  return end > 0 ? { type: "space", raw: src.slice(0, end) } : undefined;
}

// A thematic break is a line of "-", "_" or "*".
function hr(src: string): false | undefined {
  const code = src.charCodeAt(afterIndent(src));
  return code === DASH || code === 0x5f || code === 0x2a ? false : undefined;
}

function blockquote(src: string): false | undefined {
  return src.charCodeAt(afterIndent(src)) === 0x3e /* > */ ? false : undefined;
}

function html(src: string): false | undefined {
  return src.charCodeAt(afterIndent(src)) === 0x3c /* < */ ? false : undefined;
}

// The header line is blanks, one character other than a blank or a line feed (another line
// terminator may be that one), then the rest of the line up to its line feed. The second line, the
// alignment row, begins with up to three blanks, an optional "|" and blanks, an optional ":" and a
// "-".
function table(src: string): false | undefined {
  let at = 0;
  while (src.charCodeAt(at) === SPACE) at++;
  if (at >= src.length || src.charCodeAt(at) === LINE_FEED) return undefined;
  for (at++; at < src.length && !isLineTerminator(src.charCodeAt(at)); ) at++;
  if (src.charCodeAt(at) !== LINE_FEED) return undefined;
  at = afterIndent(src, at + 1);
  if (src.charCodeAt(at) === PIPE) {
    at++;
    while (src.charCodeAt(at) === SPACE) at++;
  }
  if (src.charCodeAt(at) === COLON) at++;
  return src.charCodeAt(at) === DASH ? false : undefined;
}

// A setext heading's underline: a line of "=" or of "-" after up to three blanks.
const UNDERLINE_LINE = / {0,3}(?:=+|-+) *(?:\n|$)/y;
// Lines across which the text of a setext heading cannot run, by the lexer's own pattern: a blank
// line, a list mark at the line's start, an indented code line, a fence, a quote or a heading mark.
const HEADING_TEXT_STOP = /(?:[ \t]*\n|(?:[*+-]|\d{1,9}[.)]) | {4}| {0,3}(?:```|~~~|>|#))/y;
// A note definition line, which ends the block above it.
const DEFINITION_LINE = /\[\^[^\]\n]+\]:/y;

// While an entry is read a stretch at a time, a look below that runs to the end of the stretch
// might have ended otherwise in the whole entry; whoever reads the stretch is told the text the
// look was given, so that it can take nothing from there on as settled.
let onLookToEnd: ((src: string) => void) | null = null;

/** Runs `read`, telling `watch` of every look that ran to the end of the text it was given. */
export function watchLooksToEnd<T>(watch: (src: string) => void, read: () => T): T {
  const outer = onLookToEnd;
  onLookToEnd = watch;
  try {
    return read();
  } finally {
    onLookToEnd = outer;
  }
}

function startsWith(pattern: RegExp, src: string, at: number): boolean {
  pattern.lastIndex = at;
  return pattern.test(src);
}

/**
 * Where the first setext underline stands that the text opening `src` may run down to (the start of
 * its line), or -1. The search stops at the first line the heading's text cannot run across, and
 * with `definitionsEnd` at a note definition line too, so that it costs the block it looks at
 * rather than the rest of the entry: looking as far as the next blank line at every block cost an
 * entry written without blank lines the square of its length.
 */
export function underlineLineStart(src: string, definitionsEnd: boolean): number {
  for (let lineBreak = src.indexOf("\n"); lineBreak >= 0; lineBreak = src.indexOf("\n", lineBreak + 1)) {
    const at = lineBreak + 1;
    if (startsWith(UNDERLINE_LINE, src, at)) return at;
    if (startsWith(HEADING_TEXT_STOP, src, at)) return -1;
    if (definitionsEnd && startsWith(DEFINITION_LINE, src, at)) return -1;
  }
  onLookToEnd?.(src);
  return -1;
}

/**
 * Whether a setext heading's underline may stand within the text that opens `src`: a necessary
 * condition of the lexer's own pattern, asked before it runs.
 */
export function mayHoldUnderline(src: string): boolean {
  return underlineLineStart(src, false) >= 0;
}

// Lines that end a paragraph whatever it holds: a blank line, a heading, a quote, a thematic
// break, or a bullet or "1." item.
const PARAGRAPH_END = / *\n| {0,3}(?:#{1,6}(?:\s|$)|>|(?:[*+-]|1[.)]) |(?:(?:-[\t ]*){3,}|(?:_[ \t]*){3,}|(?:\*[ \t]*){3,})(?:\n|$))/y;

/**
 * Where, after the line starting at `from`, the paragraph that holds it must end or a note
 * definition line stands, whichever comes first: the start of that line, or the text's length.
 * `definition` tells which it is.
 */
export function paragraphBound(src: string, from: number): { at: number; definition: boolean } {
  for (let lineBreak = src.indexOf("\n", from); lineBreak >= 0; lineBreak = src.indexOf("\n", lineBreak + 1)) {
    const at = lineBreak + 1;
    if (startsWith(DEFINITION_LINE, src, at)) return { at, definition: true };
    if (startsWith(PARAGRAPH_END, src, at)) return { at, definition: false };
  }
  onLookToEnd?.(src);
  return { at: src.length, definition: false };
}

// A bare web or mail address starts with a scheme or "www." (in any case), or with a run of the
// characters of a mail address up to its "@". The rule is read case-insensitively, which is what
// sends the engine through the rest of the paragraph.
const ADDRESS_STARTS = ["ftp://", "http://", "https://", "www."];

function isMailLocalChar(code: number): boolean {
  return (
    (code >= 0x61 && code <= 0x7a) || (code >= 0x41 && code <= 0x5a) || (code >= 0x30 && code <= 0x39) ||
    code === 0x2e /* . */ || code === 0x5f /* _ */ || code === 0x2b /* + */ || code === DASH
  );
}

function url(src: string): false | undefined {
  const head = src.slice(0, 8).replace(/[A-Z]/g, (letter) => letter.toLowerCase());
  if (ADDRESS_STARTS.some((start) => head.startsWith(start))) return false;
  let end = 0;
  while (end < src.length && isMailLocalChar(src.charCodeAt(end))) end++;
  return end > 0 && src.charCodeAt(end) === 0x40 /* @ */ ? false : undefined;
}

// The inline rules are tried in turn at every piece of a paragraph, each over the rest of it: in
// one long paragraph of links and marks, the square of its length. Each starts with a character
// of its own, and is left to the lexer only there.
function startsWithOneOf(starts: string): (src: string) => false | undefined {
  return (src) => (src.length > 0 && starts.includes(src[0]) ? false : undefined);
}

/** Tokenizers to put before the lexer's own (see above). */
export const lexerShortcuts: Pick<
  TokenizerObject,
  "space" | "hr" | "blockquote" | "html" | "table" | "url" | "escape" | "tag" | "link" | "reflink" | "emStrong" | "codespan" | "br" | "del" | "autolink"
> = {
  space,
  hr,
  blockquote,
  html,
  table,
  url,
  escape: startsWithOneOf("\\"),
  tag: startsWithOneOf("<"),
  link: startsWithOneOf("[!"),
  reflink: startsWithOneOf("[!"),
  emStrong: startsWithOneOf("*_"),
  codespan: startsWithOneOf("`"),
  // A line break: blanks or a backslash before a line feed, or (where single line breaks count)
  // the line feed itself.
  br: startsWithOneOf(" \\\n"),
  del: startsWithOneOf("~"),
  autolink: startsWithOneOf("<"),
};
