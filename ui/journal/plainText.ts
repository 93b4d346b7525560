// Markdown reduced to the plain text that previews, index highlights and Reflect's sentences show.
// Each step is one pass over the text. The bracketed forms and the line-start marks are found by
// hand rather than by regular expressions: a pattern that looks ahead for a closing "]" or past a
// run of blank lines starts that look again at every opening, which over a long line of brackets
// or a body of blank lines took time that grew with the square of the text.

import { NextIndex } from "./nextIndex";

const LINE_TERMINATORS = "\n\r\u2028\u2029";

function isLineTerminator(ch: string | undefined): boolean {
  return ch !== undefined && LINE_TERMINATORS.includes(ch);
}

// The characters a regular expression's \s matches (those that String.prototype.trim removes).
function isSpace(ch: string | undefined): boolean {
  if (ch === undefined) return false;
  const code = ch.charCodeAt(0);
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

function isDigit(ch: string | undefined): boolean {
  return ch !== undefined && ch >= "0" && ch <= "9";
}

/** The first line terminator at or after `from`, or the text's length. */
class LineEnds {
  private from = -1;
  private found = -1;

  constructor(private readonly text: string) {}

  at(from: number): number {
    if (this.from >= 0 && from >= this.from && from <= this.found) return this.found;
    let i = from;
    while (i < this.text.length && !isLineTerminator(this.text[i])) i++;
    this.from = from;
    this.found = i;
    return i;
  }
}

/** Images "![alt](target)", alternative text and target on one line, are dropped. */
function dropImages(text: string): string {
  const closes = new NextIndex(text, "]");
  const parens = new NextIndex(text, ")");
  const lineEnds = new LineEnds(text);
  let out = "";
  let copied = 0;
  for (let at = text.indexOf("!["); at >= 0; ) {
    const lineEnd = lineEnds.at(at);
    // The first "](" on the line; a later one would leave no ")" that this one lacks.
    let close = closes.at(at + 2);
    while (close >= 0 && close < lineEnd && text[close + 1] !== "(") close = closes.at(close + 1);
    const paren = close >= 0 && close < lineEnd ? parens.at(close + 2) : -1;
    if (paren < 0 || paren >= lineEnd) {
      // No later "![" on this line can close either.
      at = text.indexOf("![", lineEnd);
      continue;
    }
    out += text.slice(copied, at);
    copied = paren + 1;
    at = text.indexOf("![", copied);
  }
  return copied === 0 ? text : out + text.slice(copied);
}

/** Note definition lines "[^id]: text" at a line start go, up to the end of the line the colon is on. */
function dropNoteDefinitions(text: string): string {
  const closes = new NextIndex(text, "]");
  const lineEnds = new LineEnds(text);
  let out = "";
  let copied = 0;
  for (let at = text.indexOf("[^"); at >= 0; ) {
    if (at === 0 || isLineTerminator(text[at - 1])) {
      const close = closes.at(at + 2);
      if (close >= 0 && text[close + 1] === ":") {
        out += text.slice(copied, at);
        copied = lineEnds.at(close + 2);
        at = text.indexOf("[^", copied);
        continue;
      }
    }
    at = text.indexOf("[^", at + 1);
  }
  return copied === 0 ? text : out + text.slice(copied);
}

/** Note references "[^id]" not followed by a colon go; the id may run across lines. */
function dropNoteReferences(text: string): string {
  const closes = new NextIndex(text, "]");
  let out = "";
  let copied = 0;
  for (let at = text.indexOf("[^"); at >= 0; ) {
    const close = closes.at(at + 2);
    if (close >= 0 && text[close + 1] !== ":") {
      out += text.slice(copied, at);
      copied = close + 1;
      at = text.indexOf("[^", copied);
      continue;
    }
    at = text.indexOf("[^", at + 1);
  }
  return copied === 0 ? text : out + text.slice(copied);
}

/** Links "[text](target)", text and target not empty, become their text. */
function unwrapLinks(text: string): string {
  const closes = new NextIndex(text, "]");
  const parens = new NextIndex(text, ")");
  let out = "";
  let copied = 0;
  for (let at = text.indexOf("["); at >= 0; ) {
    const close = closes.at(at + 1);
    if (close > at + 1 && text[close + 1] === "(") {
      const paren = parens.at(close + 2);
      if (paren > close + 2) {
        out += text.slice(copied, at) + text.slice(at + 1, close);
        copied = paren + 1;
        at = text.indexOf("[", copied);
        continue;
      }
    }
    at = text.indexOf("[", at + 1);
  }
  return copied === 0 ? text : out + text.slice(copied);
}

/**
 * A list marker at a line start goes with the white space around it: `marker` measures the marker
 * at a point (its length, 0 for none). The white space before the marker may span blank lines; a
 * line start inside such a run that finds no marker after it tells every later start in the run
 * the same, so the scan moves on past the run.
 */
function dropListMarkers(text: string, marker: (at: number) => number): string {
  let out = "";
  let copied = 0;
  let lineStart = 0;
  while (lineStart <= text.length) {
    let q = lineStart;
    while (q < text.length && isSpace(text[q])) q++;
    const length = q < text.length ? marker(q) : 0;
    let next: number;
    if (length > 0 && isSpace(text[q + length])) {
      let end = q + length;
      while (end < text.length && isSpace(text[end])) end++;
      out += text.slice(copied, lineStart);
      copied = end;
      next = end;
    } else {
      next = q;
    }
    // The next line start at or after `next`, past the line terminator that opens it.
    let i = next;
    if (i > lineStart && isLineTerminator(text[i - 1])) {
      lineStart = i;
      continue;
    }
    while (i < text.length && !isLineTerminator(text[i])) i++;
    if (i >= text.length) break;
    lineStart = i + 1;
  }
  return copied === 0 ? text : out + text.slice(copied);
}

/**
 * A line of three or more of one of "-", "*" and "_", with spaces among and after them and at most
 * three before, is emptied (its line terminator stays). The pattern for this retried its repeats
 * on a long line of marks that something else ends, a deep list among them, one mark at a time.
 */
function dropThematicBreaks(text: string): string {
  let out = "";
  let copied = 0;
  let lineStart = 0;
  while (lineStart <= text.length) {
    let lineEnd = lineStart;
    while (lineEnd < text.length && !isLineTerminator(text[lineEnd])) lineEnd++;
    let i = lineStart;
    while (i < lineEnd && i - lineStart < 3 && text[i] === " ") i++;
    const mark = text[i];
    if (i < lineEnd && (mark === "-" || mark === "*" || mark === "_")) {
      let marks = 0;
      while (i < lineEnd && (text[i] === mark || text[i] === " ")) {
        if (text[i] === mark) marks++;
        i++;
      }
      if (i === lineEnd && marks >= 3) {
        out += text.slice(copied, lineStart);
        copied = lineEnd;
      }
    }
    if (lineEnd >= text.length) break;
    lineStart = lineEnd + 1;
  }
  return copied === 0 ? text : out + text.slice(copied);
}

const bulletMarker = (text: string) => (at: number) => ("-*+".includes(text[at]) ? 1 : 0);

const numberMarker = (text: string) => (at: number) => {
  let d = at;
  while (isDigit(text[d])) d++;
  return d > at && text[d] === "." ? d + 1 - at : 0;
};

// Marks count as marks only where Markdown reads them so: a heading's "#" and a quote's ">" at the
// start of a line. Elsewhere they are the writer's own characters ("C# is", "a > b"), and removing
// them would leave plain text that no longer matches the entry it came from.
const STEPS: ReadonlyArray<(text: string) => string> = [
  dropImages,
  dropNoteDefinitions,
  dropNoteReferences,
  unwrapLinks,
  (text) => text.replace(/^((?:[ \t]*>)*[ \t]*)#{1,6}\s+/gm, "$1"),
  dropThematicBreaks,
  (text) => text.replace(/==/g, ""),
  (text) => text.replace(/[*_~`]{1,3}/g, ""),
  (text) => dropListMarkers(text, bulletMarker(text)),
  (text) => dropListMarkers(text, numberMarker(text)),
  (text) => text.replace(/^([ \t]*)(?:>[ \t]?)+/gm, "$1"),
  (text) => text.replace(/\\([^\n])/g, "$1"),
  (text) => text.replace(/\\\n/g, "\n"),
  (text) => text.replace(/https?:\/\/\S+/g, ""),
  (text) => text.replace(/\n{2,}/g, "\n"),
];

export function markdownToPlain(markdown: string): string {
  let text = markdown;
  for (const step of STEPS) text = step(text);
  return text.trim();
}
