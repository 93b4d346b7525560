// The one Markdown renderer of the interface, for entries and for the help documents: GitHub-
// flavoured Markdown with highlights ("==text=="), note references ("[^id]") and note definition
// lines ("[^id]: text"), which are taken out of the flow so that the notes can be placed later.

import {
  Lexer,
  Marked,
  type MarkedOptions,
  type RendererExtension,
  type Token,
  type Tokenizer,
  type TokenizerExtension,
  type TokenizerObject,
  type TokenizerThis,
  type Tokens,
} from "marked";
import { EXTERNAL_IMAGE_RE } from "../journal/photos";
import { boundHtmlDepth } from "./htmlDepthBound";
import { lexerShortcuts, paragraphBound, underlineLineStart } from "./lexerShortcuts";
import { boundNesting } from "./nestingBound";
import { noteRefHtml, sanitizeRenderedHtml } from "./renderedHtml";
import { sanitizeEntryHtml } from "./sanitizeEntryHtml";

// How far past the end of a text the lexer's text rule may have looked to end it there: a web
// address's scheme ("https://", 8 characters), a run of blanks up to a line break, or a run of
// the characters of a mail address up to its "@".
const MAIL_RUN_RE = /[a-zA-Z0-9.!#$%&'*+/=?_`{|}~-]*/y;
const BLANK_RUN_RE = / */y;

// The rule the lexer reads plain text with under these options.
function textRule(options: MarkedOptions): RegExp {
  const rules = Lexer.rules.inline;
  if (options.pedantic) return rules.pedantic.text;
  if (!options.gfm) return rules.normal.text;
  return options.breaks ? rules.breaks.text : rules.gfm.text;
}

function textRuleReach(src: string, textEnd: number): number {
  MAIL_RUN_RE.lastIndex = textEnd;
  MAIL_RUN_RE.test(src);
  BLANK_RUN_RE.lastIndex = textEnd;
  BLANK_RUN_RE.test(src);
  return Math.max(textEnd + 8, MAIL_RUN_RE.lastIndex + 1, BLANK_RUN_RE.lastIndex + 1);
}

// Where a highlight could start, so that the lexer ends its text before it. Only an "==" within
// what the lexer's text rule reads from here (its text, then what it looks at past it) can change
// the text the lexer reads; one further on changes nothing. So the search stops there, rather than
// looking through the rest of the paragraph for every piece of text, which cost the square of the
// paragraph's length. (The lexer asks from one character into its text; read from there, the rule
// ends no sooner than from the text's start.)
function highlightStart(this: TokenizerThis, src: string): number | undefined {
  const text = textRule(this.lexer.options).exec(src);
  const reach = textRuleReach(src, text ? text[0].length : src.length);
  const index = src.slice(0, reach + 1).indexOf("==");
  return index < 0 ? undefined : index;
}

const HIGHLIGHT_RE = /^==([^\n]+?)==/;

const highlight: TokenizerExtension & RendererExtension = {
  name: "highlight",
  level: "inline",
  start: highlightStart,
  tokenizer(src) {
    const match = src.startsWith("==") ? HIGHLIGHT_RE.exec(src) : null;
    if (!match) return undefined;
    return { type: "highlight", raw: match[0], text: match[1], tokens: this.lexer.inlineTokens(match[1]) };
  },
  renderer(token) {
    return `<mark>${this.parser.parseInline(token.tokens ?? [])}</mark>`;
  },
};

const NOTE_REF_RE = /^\[\^([^\]\s]+)\](?!:)/;

// The reference is rendered empty and hidden; the notes are placed into it afterwards. It needs no
// start hint: its "[" ends the lexer's text by itself.
const noteRef: TokenizerExtension & RendererExtension = {
  name: "noteRef",
  level: "inline",
  tokenizer(src) {
    const match = src.startsWith("[^") ? NOTE_REF_RE.exec(src) : null;
    if (!match) return undefined;
    return { type: "noteRef", raw: match[0], id: match[1] };
  },
  renderer(token) {
    return noteRefHtml(String(token.id));
  },
};

const NOTE_DEF_LINE_RE = /^\[\^[^\]\n]+\]:[^\n]*(?:\n+|$)/;

// The line break before the first definition line that could end the block at the start of `src`,
// or -1. The search stops where the paragraph must end: searching the rest of the entry at every
// block made an entry of many paragraphs, or of many blocks without a blank line between them,
// cost the square of its length.
function definitionBreak(src: string): number {
  const bound = paragraphBound(src, 0);
  return bound.definition ? bound.at - 1 : -1;
}

// A definition is a whole line. Its start hint cuts the paragraph above it, so the hint may only
// point at a line start: a hint at a "[^" inside a line would cut the paragraph there, and the
// rest of that line would then be read as a definition and vanish from the page.
const noteDef: TokenizerExtension & RendererExtension = {
  name: "noteDef",
  level: "block",
  start(src) {
    const at = definitionBreak(src);
    return at >= 0 ? at + 1 : undefined;
  },
  tokenizer(src) {
    const match = NOTE_DEF_LINE_RE.exec(src);
    if (!match) return undefined;
    return { type: "noteDef", raw: match[0] };
  },
  renderer() {
    return "";
  },
};

// The inline lexer costs the square of the text it is given where it holds many links, code spans
// or marks: before reading a paragraph it masks each of them out by writing the whole text again.
// A paragraph longer than this is read in pieces of about this length, each lexed on its own, cut
// at a line break or, in a line longer than two pieces, at a blank outside code spans and
// brackets as far as their marks tell. A mark that runs across a cut then shows as written; no
// hand-written paragraph (thousands of words without a blank line) holds one.
const PIECE_CHARS = 16_384;
// A large entry shown in parts reads its long paragraphs in shorter pieces, so that a part can
// end after any of them.
let pieceChars = PIECE_CHARS;

const SPACE = 0x20;
const BACKSLASH = 0x5c;
const BACKTICK = 0x60;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;
const LINE_FEED = 0x0a;

// A line break after blanks or a backslash is read with them.
function isLineCut(text: string, at: number): boolean {
  const before = text.charCodeAt(at - 1);
  return before !== SPACE && before !== BACKSLASH;
}

// A single blank between two characters that are neither blanks nor line breaks.
function isBlankCut(text: string, at: number): boolean {
  const before = text.charCodeAt(at - 1);
  const after = text.charCodeAt(at + 1);
  return before !== SPACE && before !== LINE_FEED && after !== SPACE && after !== LINE_FEED && !Number.isNaN(after);
}

// Where the piece that starts at `start` ends, or -1 when the rest is one piece.
function pieceEnd(text: string, start: number): number {
  const far = start + 2 * pieceChars;
  for (let at = text.indexOf("\n", start + pieceChars); at >= 0 && at < far; at = text.indexOf("\n", at + 1)) {
    if (isLineCut(text, at)) return at;
  }
  let ticks = 0;
  let depth = 0;
  for (let at = start; at < text.length; at++) {
    const code = text.charCodeAt(at);
    if (code === BACKTICK) ticks++;
    else if (code === OPEN_BRACKET) depth++;
    else if (code === CLOSE_BRACKET) depth = Math.max(0, depth - 1);
    else if (code === LINE_FEED && at >= start + pieceChars && isLineCut(text, at)) return at;
    else if (code === SPACE && at >= start + pieceChars && ((ticks % 2 === 0 && depth === 0) || at >= far) && isBlankCut(text, at)) return at;
  }
  return -1;
}

// The text in pieces, each but the first starting with the line break or the blank at its cut;
// null when it is one piece.
function paragraphPieces(text: string): string[] | null {
  if (text.length <= pieceChars) return null;
  const pieces: string[] = [];
  let start = 0;
  for (let end = pieceEnd(text, 0); end > start; end = pieceEnd(text, start)) {
    pieces.push(text.slice(start, end));
    start = end;
  }
  pieces.push(text.slice(start));
  return pieces.length > 1 ? pieces : null;
}

function paragraphToken(lexer: TokenizerThis["lexer"], raw: string, text: string): Tokens.Paragraph {
  const pieces = paragraphPieces(text);
  const tokens = pieces
    ? pieces.map((piece): Tokens.Generic => ({ type: "inlinePiece", raw: piece, tokens: lexer.inline(piece) }))
    : lexer.inline(text);
  return { type: "paragraph", raw, text, tokens };
}

const inlinePiece: RendererExtension = {
  name: "inlinePiece",
  renderer(token) {
    return this.parser.parseInline(token.tokens ?? []);
  },
};

// The lexer's own paragraph rule, reading a long paragraph in pieces.
function paragraph(this: Tokenizer, src: string): Tokens.Paragraph | undefined {
  const cap = this.rules.block.paragraph.exec(src);
  if (!cap) return undefined;
  const text = cap[1].endsWith("\n") ? cap[1].slice(0, -1) : cap[1];
  return paragraphToken(this.lexer, cap[0], text);
}

// The end of the line starting at `at`, its line break included. The line that ends a paragraph is
// still looked at by the lexer's pattern: over it, the line before may be a table's header, which
// ends the paragraph a line sooner.
function throughLine(src: string, at: number): number {
  const lineBreak = src.indexOf("\n", at);
  return lineBreak < 0 ? src.length : lineBreak + 1;
}

// Only "=" underlines make headings: a line of dashes under text is a thematic break (three or
// more) or stays text, as writers of a journal mean it. The rule is tested by its pattern alone,
// because the built-in tokenizer queues the heading's inline content as soon as it matches. A
// definition line ends the block above it, also here.
//
// The text above a dash line is then read as a paragraph here rather than by the lexer's own
// paragraph rule, which takes a line followed by a dash line for the start of a table and so ends
// the paragraph one line early ("one\ntwo\n---" would show "one" and "two" as two paragraphs).
//
// Every text the rule's patterns run over stops where the block must end (the underline, or the
// line that ends the paragraph), so that each block costs its own length.
function lheading(this: Tokenizer, src: string): Tokens.Heading | Tokens.Paragraph | false | undefined {
  const underlineStart = underlineLineStart(src, true);
  if (underlineStart < 0) return undefined;
  const lineBreak = src.indexOf("\n", underlineStart);
  const underlineEnd = lineBreak < 0 ? src.length : lineBreak;
  const match = this.rules.block.lheading.exec(src.slice(0, underlineEnd));
  if (!match) return undefined;
  if (match[2].startsWith("=")) return false;
  if (!this.lexer.state.top) return undefined;
  let probe = src.slice(0, underlineStart);
  if (!this.rules.block.hr.test(src.slice(underlineStart, underlineEnd))) {
    const bound = paragraphBound(src, underlineEnd);
    probe += "x".repeat(underlineEnd - underlineStart) + src.slice(underlineEnd, bound.definition ? bound.at : throughLine(src, bound.at));
  }
  const paragraph = this.rules.block.paragraph.exec(probe);
  if (!paragraph) return undefined;
  const raw = src.slice(0, paragraph[0].length);
  const text = raw.endsWith("\n") ? raw.slice(0, -1) : raw;
  return paragraphToken(this.lexer, raw, text);
}

const renderer = new Marked(
  { gfm: true, breaks: true },
  // The paragraph it may hand back is a token the lexer takes like any other block.
  {
    extensions: [highlight, noteRef, noteDef, inlinePiece],
    tokenizer: {
      ...lexerShortcuts,
      lheading: lheading as TokenizerObject["lheading"],
      paragraph: paragraph as TokenizerObject["paragraph"],
    },
  },
);

function escapeText(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// What an entry the renderer cannot read shows: its text as written, paragraph by paragraph.
function plainEntryHtml(markdown: string): string {
  return markdown
    .split(/\n{2,}/)
    .map((paragraph) => `<p>${escapeText(paragraph).replace(/\n/g, "<br>")}</p>`)
    .join("\n");
}

// Every token of the tree, at any depth.
function eachToken(tokens: Token[], visit: (token: Token) => void): void {
  const pending: Token[][] = [tokens];
  for (let list = pending.pop(); list; list = pending.pop()) {
    for (const token of list) {
      visit(token);
      if (token.type === "list") pending.push(token.items);
      if (token.type === "table") {
        for (const cell of token.header) pending.push(cell.tokens);
        for (const row of token.rows) for (const cell of row) pending.push(cell.tokens);
      }
      if ("tokens" in token && token.tokens) pending.push(token.tokens);
    }
  }
}

const DROPPED_PHOTO = "photo";

// Whether a paragraph holds nothing but photos left out, blanks and line breaks.
function holdsOnlyDroppedPhotos(paragraph: Tokens.Paragraph): boolean {
  let dropped = false;
  for (const token of paragraph.tokens) {
    if ((token as { dropped?: string }).dropped === DROPPED_PHOTO) dropped = true;
    else if (!(token.type === "br" || (token.type === "text" && token.text.trim() === ""))) return false;
  }
  return dropped;
}

// Whether raw HTML from the entry is among the tokens, and points each photo of the entry at its
// address. A photo is an image whose target is a bare file name; one without an address (gone, or
// not read yet) is left out, and so is a paragraph that held only such photos. Only image tokens
// are touched, so an image reference written inside code stays as it was written.
function readTokens(tokens: Token[], photoAddresses: ReadonlyMap<string, string> | undefined): boolean {
  let rawHtml = false;
  const photoParagraphs: Tokens.Paragraph[] = [];
  eachToken(tokens, (token) => {
    if (token.type === "html") rawHtml = true;
    if (!photoAddresses) return;
    if (token.type === "paragraph" && token.raw.includes("![")) photoParagraphs.push(token as Tokens.Paragraph);
    if (token.type !== "image" || EXTERNAL_IMAGE_RE.test(token.href)) return;
    const address = photoAddresses.get(token.href);
    if (address !== undefined) Object.assign(token, { href: address, title: null });
    else Object.assign(token, { type: "text", text: "", tokens: undefined, dropped: DROPPED_PHOTO });
  });
  for (const paragraph of photoParagraphs) {
    if (holdsOnlyDroppedPhotos(paragraph)) Object.assign(paragraph, { type: "space", tokens: undefined });
  }
  return rawHtml;
}

/**
 * The HTML of an entry's tokens (from the renderer's lexer, or from `lexEntryBlocks` with their
 * inline content read); `markdown` is what they were read from, shown as written should the
 * renderer fail on them.
 */
export function renderEntryBlocks(tokens: Token[], markdown: string, photoAddresses?: ReadonlyMap<string, string>): string {
  let html: string;
  let rawHtml = true;
  try {
    rawHtml = readTokens(tokens, photoAddresses);
    html = renderer.parser(tokens);
  } catch (error) {
    console.warn("[reading] entry shown as plain text:", error);
    html = plainEntryHtml(markdown);
  }
  return rawHtml ? sanitizeEntryHtml(boundHtmlDepth(html)) : sanitizeRenderedHtml(html, boundHtmlDepth);
}

/**
 * Entries: a single line break inside a paragraph is a line break. An entry may come from
 * anywhere, so raw HTML in it is sanitised, and its nesting (as Markdown, then as HTML) is bounded
 * first. Should the renderer still fail on it, the entry is shown as its plain text rather than
 * not at all. With `photoAddresses`, the entry's photos are shown from their addresses by file
 * name.
 */
export function renderEntryHtml(markdown: string, photoAddresses?: ReadonlyMap<string, string>): string {
  let tokens: Token[];
  try {
    tokens = renderer.lexer(boundNesting(markdown));
  } catch (error) {
    console.warn("[reading] entry shown as plain text:", error);
    return sanitizeEntryHtml(boundHtmlDepth(plainEntryHtml(markdown)));
  }
  return renderEntryBlocks(tokens, markdown, photoAddresses);
}

const LEADING_TABS_RE = /^( *)(\t+)/gm;

/**
 * An entry's Markdown as the lexer reads its blocks: nesting bounded, every line break a line
 * feed and the tabs that open a line as spaces, as the lexer writes them itself. Any stretch of it
 * that starts at a line start reads as it does in the whole.
 */
export function entryBlockText(markdown: string): string {
  return boundNesting(markdown)
    .replace(/\r\n|\r/g, "\n")
    .replace(LEADING_TABS_RE, (_match, leading: string, tabs: string) => leading + "    ".repeat(tabs.length));
}

/** Block tokens of a stretch of an entry, their inline content read only when asked for. */
export interface EntryBlocks {
  tokens: Token[];
  /** Reads the inline content under these tokens (blocks, or pieces of a long paragraph) not read yet. */
  readInline(tokens: readonly Token[]): void;
}

interface QueuedInline {
  src: string;
  tokens: Token[];
}

/**
 * Lexes the blocks of `text` (from `entryBlockText`), leaving the inline content of each to be
 * read when it is about to be shown: reading it is most of the renderer's cost. A paragraph longer
 * than `paragraphPieceChars` is read in pieces of about that length.
 */
export function lexEntryBlocks(text: string, paragraphPieceChars: number = PIECE_CHARS): EntryBlocks {
  const lexer = new Lexer(renderer.defaults);
  pieceChars = paragraphPieceChars;
  let tokens: Token[];
  try {
    tokens = lexer.blockTokens(text, []);
  } finally {
    pieceChars = PIECE_CHARS;
  }
  const internals = lexer as unknown as { inlineQueue: QueuedInline[] };
  const queued = new Map<Token[], string>(internals.inlineQueue.map((item) => [item.tokens, item.src]));
  internals.inlineQueue = [];
  const readUnder = (list: readonly Token[]): void => {
    for (const token of list) {
      if (token.type === "list") readUnder(token.items);
      if (token.type === "table") {
        for (const cell of token.header) readQueued(cell.tokens);
        for (const row of token.rows) for (const cell of row) readQueued(cell.tokens);
      }
      if ("tokens" in token && token.tokens && !readQueued(token.tokens)) readUnder(token.tokens);
    }
  };
  const readQueued = (inline: Token[]): boolean => {
    const src = queued.get(inline);
    if (src === undefined) return false;
    queued.delete(inline);
    lexer.inlineTokens(src, inline);
    return true;
  };
  return {
    tokens,
    readInline(list) {
      // The renderer's tokenizer serves whichever lexer was made last; these tokens are this one's.
      (renderer.defaults.tokenizer as Tokenizer).lexer = lexer;
      readUnder(list);
    },
  };
}

// Help documents are written with their paragraphs wrapped, so line breaks inside them join.
export function renderHelpHtml(markdown: string): string {
  return renderer.parse(markdown, { async: false, gfm: true, breaks: false }) as string;
}
