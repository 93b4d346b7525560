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

// A line feed before a line of white space only, across which no setext heading's text runs.
const BLANK_LINE_AFTER = /\n[^\S\n]*\n/g;
const UNDERLINE = /\n {0,3}(?:=+|-+) *(?:\n|$)/;

/**
 * Whether a setext heading's underline may stand within the text that opens `src`. The renderer's
 * own setext rule asks this before it runs the lexer's pattern.
 */
export function mayHoldUnderline(src: string): boolean {
  BLANK_LINE_AFTER.lastIndex = 0;
  const blank = BLANK_LINE_AFTER.exec(src);
  return UNDERLINE.test(blank ? src.slice(0, blank.index + 1) : src);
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

/** Tokenizers to put before the lexer's own (see above). */
export const lexerShortcuts: Pick<TokenizerObject, "space" | "hr" | "blockquote" | "html" | "table" | "url"> = {
  space,
  hr,
  blockquote,
  html,
  table,
  url,
};
