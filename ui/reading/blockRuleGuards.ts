// Cheap first looks for the block rules of the Markdown renderer whose patterns the page's own
// engine cannot compile: it runs them by trying every position of the rest of the entry in turn,
// even where they are anchored at its start, so each look at a paragraph cost the length of all
// that followed and a megabyte of paragraphs took minutes to show. Each rule is asked only when
// what starts the rest of the entry could begin its block; the look is a necessary condition of
// the rule's own pattern, so the tokens are the same.
import type { Tokenizer, TokenizerObject } from "marked";

// Sticky patterns try the one position they are given.
const HR_START = / {0,3}[-_*]/y;
const QUOTE_START = / {0,3}>/y;
const HTML_START = / {0,3}</y;
// A table's second line, its alignment row, begins with an optional "|", an optional ":" and a "-".
const ALIGN_ROW_START = / {0,3}(?:\| *)?:?-/y;
const LINE_TERMINATOR = /[\n\r\u2028\u2029]/g;
// A line feed before a line of white space only, across which no setext heading's text runs.
const BLANK_LINE_AFTER = /\n[^\S\n]*\n/g;
const UNDERLINE = /\n {0,3}(?:=+|-+) *(?:\n|$)/;

function startsWith(pattern: RegExp, src: string, at = 0): boolean {
  pattern.lastIndex = at;
  return pattern.test(src);
}

// The header line: blanks, one character other than a blank or a line feed (another line
// terminator may be that one), then the rest of the line up to its line feed.
function mayStartTable(src: string): boolean {
  let first = 0;
  while (src.charCodeAt(first) === 0x20) first++;
  if (first >= src.length || src.charCodeAt(first) === 0x0a) return false;
  LINE_TERMINATOR.lastIndex = first + 1;
  const end = LINE_TERMINATOR.exec(src);
  return end !== null && end[0] === "\n" && startsWith(ALIGN_ROW_START, src, end.index + 1);
}

/** Whether a setext heading's underline may stand within the text that opens `src`. */
export function mayHoldUnderline(src: string): boolean {
  BLANK_LINE_AFTER.lastIndex = 0;
  const blank = BLANK_LINE_AFTER.exec(src);
  return UNDERLINE.test(blank ? src.slice(0, blank.index + 1) : src);
}

// `false` hands the look on to the rule itself; `undefined` is the rule's own "no block here".
const guard = (may: (src: string) => boolean) =>
  function (this: Tokenizer, src: string) {
    return may(src) ? false : undefined;
  };

export const blockRuleGuards: Pick<TokenizerObject, "hr" | "blockquote" | "html" | "table"> = {
  hr: guard((src) => startsWith(HR_START, src)),
  blockquote: guard((src) => startsWith(QUOTE_START, src)),
  html: guard((src) => startsWith(HTML_START, src)),
  table: guard(mayStartTable),
};
