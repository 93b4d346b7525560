// The highlights of an entry: "==" marks around a stretch of one line. Found, added, removed and
// toggled in the Markdown source, with the folded text telling which words a highlight holds.
import { markdownToPlain } from "./entryFormat";
import { findFoldedRange, foldedText, lineMarksEnd, type TextSpan } from "./foldMap";

export interface BodyEdit {
  body: string;
  caret: number;
}

export interface HighlightToggle {
  body: string;
  highlighted: boolean;
}

export const HIGHLIGHT_RE = /==([^=\n][^\n]*?)==/g;

export const MAX_INDEX_HIGHLIGHTS = 20;

export const HIGHLIGHT_TEXT_MAX = 200;

function highlightMatches(body: string): RegExpExecArray[] {
  return [...body.matchAll(HIGHLIGHT_RE)];
}

export function highlightRanges(body: string): TextSpan[] {
  return highlightMatches(body).map((match) => {
    const a = match.index + 2;
    return { a, b: a + match[1].length };
  });
}

export function highlightTexts(body: string): string[] {
  return highlightMatches(body)
    .map((match) => foldedText(match[1]))
    .filter((text) => text !== "");
}

export function indexHighlights(body: string): string[] {
  const texts: string[] = [];
  for (const match of highlightMatches(body)) {
    if (texts.length >= MAX_INDEX_HIGHLIGHTS) break;
    const plain = markdownToPlain(match[1]).replace(/\s+/g, " ").trim();
    if (plain === "") continue;
    const cut = plain.length > HIGHLIGHT_TEXT_MAX;
    texts.push(cut ? `${plain.slice(0, HIGHLIGHT_TEXT_MAX)}…` : plain);
  }
  return texts;
}

export function isSentenceHighlighted(body: string, sentence: string): boolean {
  const folded = foldedText(sentence);
  if (folded === "") return false;
  return highlightTexts(body).some((text) => text.includes(folded) || folded.includes(text));
}

export function highlightAround(body: string, start: number, end: number): TextSpan | null {
  return highlightRanges(body).find((span) => start >= span.a && end <= span.b) ?? null;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}

// A piece of a line that starts the line keeps its block marks outside the highlight, so that a
// list item, quote or heading stays one; a note definition stays as it is.
function markLineFromStart(line: string): string {
  const marksEnd = lineMarksEnd(line, 0);
  return marksEnd < 0 ? line : line.slice(0, marksEnd) + markLine(line.slice(marksEnd));
}

function markLine(line: string): string {
  const lead = /^\s*/.exec(line)![0];
  // trimEnd removes exactly what \s matches; the pattern /\s+$/ retried every blank of a long run.
  const core = line.slice(lead.length).trimEnd();
  if (core === "") return line;
  const trail = line.slice(lead.length + core.length);
  return `${lead}==${core.replaceAll("==", "")}==${trail}`;
}

export function addHighlight(body: string, start: number, end: number): BodyEdit | null {
  let from = clamp(start, 0, body.length);
  let to = clamp(end, from, body.length);
  for (const span of highlightRanges(body)) {
    const fullStart = span.a - 2;
    const fullEnd = span.b + 2;
    if (from > fullStart && from < fullEnd) from = fullStart;
    if (to > fullStart && to < fullEnd) to = fullEnd;
  }
  const selected = body.slice(from, to);
  if (foldedText(selected) === "") return null;
  // Highlights never span a line break, so each line of the selection is marked on its own.
  const startsLine = from === 0 || body[from - 1] === "\n";
  const marked = selected
    .split(/(\n+)/)
    .map((segment, index) => {
      if (index % 2 === 1) return segment;
      return index > 0 || startsLine ? markLineFromStart(segment) : markLine(segment);
    })
    .join("");
  if (marked === selected) return null;
  return { body: body.slice(0, from) + marked + body.slice(to), caret: from + marked.length };
}

export function removeHighlight(body: string, start: number, end: number): BodyEdit | null {
  const span = highlightAround(body, start, end);
  if (!span) return null;
  return {
    body: body.slice(0, span.a - 2) + body.slice(span.a, span.b) + body.slice(span.b + 2),
    caret: span.b - 2,
  };
}

export function toggleSentenceHighlight(body: string, sentence: string): HighlightToggle | null {
  const span = findFoldedRange(body, sentence);
  if (!span) return null;
  const removed = removeHighlight(body, span.a, span.b);
  if (removed) return { body: removed.body, highlighted: false };
  const added = addHighlight(body, span.a, span.b);
  return added ? { body: added.body, highlighted: true } : null;
}

/** Every highlight whose inner text shares at least one character with the range. */
export function highlightsTouching(body: string, start: number, end: number): TextSpan[] {
  return highlightRanges(body).filter((span) => start < span.b && end > span.a);
}

/** Removes the marks of every highlight the range touches; the text in between stays as it was. */
export function removeHighlightsTouching(body: string, start: number, end: number): BodyEdit | null {
  const spans = highlightsTouching(body, start, end);
  if (spans.length === 0) return null;
  const pieces: string[] = [];
  let copied = 0;
  for (const span of spans) {
    pieces.push(body.slice(copied, span.a - 2), body.slice(span.a, span.b));
    copied = span.b + 2;
  }
  pieces.push(body.slice(copied));
  const next = pieces.join("");
  const last = spans[spans.length - 1];
  const caret = last.b - 2 - 4 * (spans.length - 1);
  return { body: next, caret };
}
