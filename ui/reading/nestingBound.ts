// How deep the blocks of an entry may nest before it reaches the Markdown renderer. The renderer
// reads a nested list or quote by reading its content again one level down, so a line of a few
// thousand "- " or "> " marks took seconds and, deeper still, ran out of stack; no journal means
// anything by a list nested more deeply than this, and the entry still shows all its text.

/** List and quote marks that one line may open; further marks on the line are dropped. */
export const MAX_LINE_MARKS = 8;
/** Columns of indentation a line keeps (a tab counts to the next multiple of 4). */
export const MAX_INDENT_COLUMNS = 24;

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
  if (indent.columns > MAX_INDENT_COLUMNS) text = " ".repeat(MAX_INDENT_COLUMNS) + text.slice(indent.length);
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

/**
 * The entry with every line's list and quote marks beyond the first `MAX_LINE_MARKS` dropped and
 * its indentation held to `MAX_INDENT_COLUMNS`, fenced code left as written. An entry within those
 * bounds comes back as it was.
 */
export function boundNesting(markdown: string): string {
  const lines = markdown.split("\n");
  let fenced = false;
  let changed = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (FENCE_RE.test(line)) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    const bounded = boundLine(line);
    if (bounded !== line) {
      lines[i] = bounded;
      changed = true;
    }
  }
  return changed ? lines.join("\n") : markdown;
}
