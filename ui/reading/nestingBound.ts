// How deep the blocks of an entry may nest before it reaches the Markdown renderer. The renderer
// reads a nested list or quote by reading its content again one level down, so a line of a few
// thousand "- " or "> " marks took seconds and, deeper still, ran out of stack; no journal means
// anything by a list nested more deeply than this, and the entry still shows all its text.

/** List and quote marks that one line may open; further marks on the line are dropped. */
export const MAX_LINE_MARKS = 8;
/**
 * Columns of indentation a line that opens a list item or a quote keeps (a tab counts to the next
 * multiple of 4): ten levels of a list indented by four. Other lines keep theirs, since they open
 * nothing that nests: an indented code block keeps every column of its own.
 */
export const MAX_INDENT_COLUMNS = 40;

const TAB_STOP = 4;
// One list or quote mark at the start of what is left of a line: a quote's ">" with the blank
// after it, or a bullet or a number followed by a blank or the end of the line.
const LINE_MARK_RE = /[ \t]*(?:>[ \t]?|(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$))/y;
const FENCE_RE = /^ {0,3}(?:```|~~~)/;

function indentColumns(line: string): { columns: number; length: number } {
  let columns = 0;
  let length = 0;
  for (; length < line.length; length++) {
    const ch = line[length];
    if (ch === " ") columns++;
    else if (ch === "\t") columns += TAB_STOP - (columns % TAB_STOP);
    else break;
  }
  return { columns, length };
}

function boundLine(line: string): string {
  let text = line;
  const indent = indentColumns(text);
  if (indent.columns > MAX_INDENT_COLUMNS) {
    LINE_MARK_RE.lastIndex = indent.length;
    if (!LINE_MARK_RE.test(text)) return line;
    text = " ".repeat(MAX_INDENT_COLUMNS) + text.slice(indent.length);
  }
  let marks = 0;
  let keptEnd = 0;
  let marksEnd = 0;
  for (LINE_MARK_RE.lastIndex = 0; marksEnd < text.length && LINE_MARK_RE.test(text); ) {
    marksEnd = LINE_MARK_RE.lastIndex;
    marks++;
    if (marks === MAX_LINE_MARKS) keptEnd = marksEnd;
  }
  return marks > MAX_LINE_MARKS ? text.slice(0, keptEnd) + text.slice(marksEnd) : text;
}

// Only a line that starts with a blank, a mark or a fence can be bounded or toggle a fence: the
// others (blank lines, most text) are passed over without being cut out of the entry.
function mayMatter(code: number): boolean {
  return (
    code === 0x20 || code === 0x09 || code === 0x3e /* > */ || code === 0x2d /* - */ || code === 0x2a /* * */ ||
    code === 0x2b /* + */ || code === 0x60 /* ` */ || code === 0x7e /* ~ */ || (code >= 0x30 && code <= 0x39)
  );
}

/**
 * The entry with every line's list and quote marks beyond the first `MAX_LINE_MARKS` dropped and
 * the indentation of a line that opens one held to `MAX_INDENT_COLUMNS`, fenced code left as
 * written. An entry within those
 * bounds comes back as it was.
 */
export function boundNesting(markdown: string): string {
  const parts: string[] = [];
  let copied = 0;
  let fenced = false;
  for (let start = 0; start <= markdown.length; ) {
    const lineBreak = markdown.indexOf("\n", start);
    const end = lineBreak < 0 ? markdown.length : lineBreak;
    if (mayMatter(markdown.charCodeAt(start))) {
      const line = markdown.slice(start, end);
      if (FENCE_RE.test(line)) {
        fenced = !fenced;
      } else if (!fenced) {
        const bounded = boundLine(line);
        if (bounded !== line) {
          parts.push(markdown.slice(copied, start), bounded);
          copied = end;
        }
      }
    }
    start = end + 1;
  }
  if (parts.length === 0) return markdown;
  parts.push(markdown.slice(copied));
  return parts.join("");
}
