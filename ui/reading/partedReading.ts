// The reading HTML of an entry, shown in parts when the entry is large: rendering and inserting a
// body of megabytes at once held the first frame for seconds and the page for as long. A large
// body's blocks are lexed a stretch at a time and shown a part at a time, each part a block of its
// own: the first part at once, the others a few a step, the way a long page loads. A paragraph
// too long for one part is shown as several paragraphs that read as one (no space between them),
// cut where it breaks a line where it can: adding to one paragraph again and again cost the engine
// the whole paragraph each time. The notes are placed over the whole entry alike: the n-th
// reference to an id takes the n-th note wherever it stands, footnotes are numbered on from part
// to part, and their list comes after the last part, a stretch at a time; an inline note follows
// the part of a long paragraph that refers to it.

import type { Token, Tokens } from "marked";
import { notesInOrder } from "../journal/notes";
import { watchLooksToEnd } from "./lexerShortcuts";
import { entryBlockText, lexEntryBlocks, renderEntryBlocks, renderEntryHtml, type EntryBlocks } from "./markdownRenderer";
import {
  footnoteItem,
  footnoteSection,
  NoteQueues,
  numberNoteReferences,
  placeInlineNotes,
  renderInlineNotes,
  renderTraditionalFootnotes,
  type NumberedNote,
} from "./noteRendering";

export type NotesView = "inline" | "traditional";

/** Bodies up to this length are rendered whole, as they always were: about a second in the engine. */
export const PARTED_BODY_CHARS = 1_000_000;
/** About how much Markdown one part holds, and how many blocks at most: each is rendered and inserted in a few milliseconds. */
export const PART_CHARS = 6_000;
const PART_BLOCKS = 120;
/** How many footnotes of the list come in one step. */
const FOOTNOTES_PER_STEP = 1000;

export interface PartSizes {
  partChars: number;
  wholeUpTo: number;
  /** How long the pieces of a long paragraph are: shorter than a part, so that a part may end after any of them. */
  pieceChars?: number;
}

function pieceCharsOf(sizes: PartSizes): number {
  return sizes.pieceChars ?? Math.max(1024, Math.floor(sizes.partChars / 3));
}

const DEFAULT_SIZES: PartSizes = { partChars: PART_CHARS, wholeUpTo: PARTED_BODY_CHARS };

/** Marks a paragraph shown in parts: each but the last runs on into the next, which goes on from it. */
export const PARAGRAPH_RUNS_ON = "entry-view__paragraph--runs-on";
export const PARAGRAPH_GOES_ON = "entry-view__paragraph--goes-on";

/** The reading HTML of a whole body: photos at their addresses, notes inline or as footnotes. */
export function readingHtml(body: string, addresses: ReadonlyMap<string, string>, notesView: NotesView): string {
  const rendered = renderEntryHtml(body, addresses);
  const notes = notesInOrder(body);
  return notesView === "traditional" ? renderTraditionalFootnotes(rendered, notes) : renderInlineNotes(rendered, notes);
}

// Raw HTML is sanitised over the whole entry, where a tag left open in one paragraph reaches into
// the next, and an HTML block may run on across blank lines; a link's definition serves the whole
// entry, wherever it stands. Bodies with either are rendered whole.
const RAW_HTML_RE = /<[A-Za-z][A-Za-z0-9-]*(?=[\s/>])|<[!?/]/;
const LINK_DEFINITION_RE = /^[ \t>*+\-\d.)]*\[(?!\^)(?:[^\]\\\n]|\\.)+\]:/m;

/** Whether a body is shown in parts rather than whole. */
export function showsInParts(body: string, sizes: PartSizes = DEFAULT_SIZES): boolean {
  return body.length > sizes.wholeUpTo && !RAW_HTML_RE.test(body) && !LINK_DEFINITION_RE.test(body);
}

// The rules that decide a block look past its end by a line or two at most (whether the next
// lines open a table, say); the renderer's own looks that may run further say when they ran to
// the end of the stretch. So of a stretch that stops short of the entry's end, a block is taken as
// it is in the whole entry when it ends this many lines before the stretch does, no look from it
// ran to the stretch's end, and it is not the stretch's last.
const SETTLED_MARGIN_LINES = 4;

function lineStartFrom(text: string, at: number): number {
  if (at >= text.length) return text.length;
  const lineBreak = text.indexOf("\n", at);
  return lineBreak < 0 ? text.length : lineBreak + 1;
}

// The start of the line `lines` lines before the end of `stretch`, which ends with a line feed.
function startOfLastLines(stretch: string, lines: number): number {
  let at = stretch.length - 1;
  for (let n = 0; n < lines && at >= 0; n++) at = stretch.lastIndexOf("\n", at - 1);
  return at + 1;
}

const BLANK_LINE_RE = /\n[ \t]*\n/g;

interface Block {
  token: Token;
  lexed: EntryBlocks;
}

// The blocks of the text in order, lexed a stretch at a time.
class BlockStream {
  private readonly settled: Block[] = [];
  private taken = 0;
  private next = 0;

  constructor(
    private readonly text: string,
    private readonly stretchChars: number,
    private readonly pieceChars: number,
  ) {}

  take(): Block | null {
    if (this.taken === this.settled.length) {
      this.settled.length = 0;
      this.taken = 0;
      if (!this.lexMore()) return null;
    }
    return this.settled[this.taken++];
  }

  // Lexes the next stretch, longer each time until a block in it is settled; whether any was.
  private lexMore(): boolean {
    const { text } = this;
    for (let chars = this.stretchChars; this.next < text.length; chars = this.longerStretch(chars)) {
      const end = lineStartFrom(text, this.next + chars);
      const stretch = text.slice(this.next, end);
      if (end === text.length) {
        const lexed = lexEntryBlocks(stretch, this.pieceChars);
        for (const token of lexed.tokens) this.settled.push({ token, lexed });
        this.next = end;
        return this.settled.length > 0;
      }
      // A look given the rest of the stretch from a block's start (or from one character into it)
      // leaves that block unsettled.
      let unsettledFrom = startOfLastLines(stretch, SETTLED_MARGIN_LINES);
      const lexed = watchLooksToEnd(
        (src) => {
          if (src.length <= stretch.length && stretch.endsWith(src)) unsettledFrom = Math.min(unsettledFrom, stretch.length - src.length - 1);
        },
        () => lexEntryBlocks(stretch, this.pieceChars),
      );
      let at = 0;
      for (const token of lexed.tokens.slice(0, -1)) {
        // A block the lexer joined to the one before no longer spells the text it came from.
        if (at + token.raw.length > unsettledFrom || !stretch.startsWith(token.raw, at)) break;
        this.settled.push({ token, lexed });
        at += token.raw.length;
      }
      if (this.settled.length > 0) {
        this.next += at;
        return true;
      }
    }
    return false;
  }

  // The next stretch to try when none of this one's blocks settled: the first of them ends at the
  // first blank line at the latest, unless it is one of the few that run on across blank lines.
  private longerStretch(chars: number): number {
    BLANK_LINE_RE.lastIndex = this.next;
    const blank = BLANK_LINE_RE.exec(this.text);
    const toBlank = blank ? blank.index - this.next + this.stretchChars : this.text.length;
    return Math.max(4 * chars, toBlank);
  }
}

// A paragraph long enough to be read in pieces has them as its tokens.
function paragraphPieces(token: Token): Tokens.Generic[] | null {
  if (token.type !== "paragraph") return null;
  const pieces = (token as Tokens.Paragraph).tokens;
  return pieces.length > 1 && pieces.every((piece) => piece.type === "inlinePiece") ? (pieces as Tokens.Generic[]) : null;
}

// One thing a part shows: blocks whole, or some pieces of a long paragraph.
interface Segment {
  blocks: Token[];
  lexed: EntryBlocks;
  /** For pieces of a paragraph: whether pieces came before them, and whether more follow. */
  paragraph?: { goesOn: boolean; runsOn: boolean };
}

// The parts of a body, as segments, one part a call.
class PartCutter {
  private readonly blocks: BlockStream;
  // The paragraph being shown in pieces, and how many of them are shown.
  private paragraph: { block: Block; pieces: Tokens.Generic[]; shown: number } | null = null;

  constructor(
    text: string,
    private readonly partChars: number,
    pieceChars: number,
  ) {
    this.blocks = new BlockStream(text, 4 * partChars, pieceChars);
  }

  nextPart(): Segment[] | null {
    const segments: Segment[] = [];
    let chars = 0;
    let blocks = 0;
    while (chars < this.partChars && blocks < PART_BLOCKS) {
      if (this.paragraph) {
        const { segment, length } = this.takePieces(this.partChars - chars);
        segments.push(segment);
        chars += length;
        continue;
      }
      const block = this.blocks.take();
      if (!block) break;
      const pieces = paragraphPieces(block.token);
      if (pieces && block.token.raw.length > this.partChars - chars) {
        this.paragraph = { block, pieces, shown: 0 };
        continue;
      }
      const last = segments.at(-1);
      if (last && !last.paragraph && last.lexed === block.lexed) last.blocks.push(block.token);
      else segments.push({ blocks: [block.token], lexed: block.lexed });
      chars += block.token.raw.length;
      blocks++;
    }
    return segments.length > 0 ? segments : null;
  }

  // Pieces of the paragraph up to about `room` characters, ending where a line breaks if one does
  // within twice that.
  private takePieces(room: number): { segment: Segment; length: number } {
    const paragraph = this.paragraph!;
    const { pieces } = paragraph;
    const from = paragraph.shown;
    let to = from;
    let length = 0;
    while (to < pieces.length && (to === from || length < room)) length += pieces[to++].raw.length;
    for (let further = to, more = length; further < pieces.length && more < 2 * room; further++) {
      if (pieces[further].raw.startsWith("\n")) {
        length = more;
        to = further;
        break;
      }
      more += pieces[further].raw.length;
    }
    paragraph.shown = to;
    const goesOn = from > 0;
    const runsOn = to < pieces.length;
    if (!runsOn) this.paragraph = null;
    const token: Tokens.Paragraph = {
      type: "paragraph",
      raw: pieces.slice(from, to).map((piece) => piece.raw).join(""),
      text: "",
      tokens: pieces.slice(from, to),
    };
    token.text = token.raw;
    return { segment: { blocks: [token], lexed: paragraph.block.lexed, paragraph: { goesOn, runsOn } }, length };
  }
}

// The line break a piece after the first starts with is where its paragraph is cut, shown as the
// edge between the two paragraphs that read as one.
function withoutOpeningBreak(paragraph: Tokens.Paragraph): void {
  const [first] = paragraph.tokens as Tokens.Generic[];
  const opening = first.tokens?.[0];
  if (first.raw.startsWith("\n") && opening?.type === "br") paragraph.tokens[0] = { ...first, tokens: first.tokens!.slice(1) };
}

interface NoteState {
  queues: NoteQueues;
  numbered: NumberedNote[];
}

function placeNotes(root: ParentNode, doc: Document, notesView: NotesView, notes: NoteState): void {
  if (notesView === "traditional") numberNoteReferences(root, notes.queues, notes.numbered);
  else placeInlineNotes(root, doc, notes.queues);
}

function segmentNodes(doc: Document, segment: Segment, addresses: ReadonlyMap<string, string>): DocumentFragment {
  segment.lexed.readInline(segment.blocks);
  if (segment.paragraph?.goesOn) withoutOpeningBreak(segment.blocks[0] as Tokens.Paragraph);
  const markdown = segment.blocks.map((block) => block.raw).join("");
  const template = doc.createElement("template");
  template.innerHTML = renderEntryBlocks(segment.blocks, markdown, addresses);
  const shown = template.content.firstElementChild;
  if (segment.paragraph && shown?.tagName === "P") {
    if (segment.paragraph.goesOn) shown.classList.add(PARAGRAPH_GOES_ON);
    if (segment.paragraph.runsOn) shown.classList.add(PARAGRAPH_RUNS_ON);
  }
  return template.content;
}

interface PartContext {
  addresses: ReadonlyMap<string, string>;
  notesView: NotesView;
}

/** The block that holds each part of an entry shown in parts. */
export const PART_CLASS = "entry-view__part";

// One part, its notes placed.
function partNodes(doc: Document, segments: Segment[], context: PartContext, notes: NoteState): HTMLElement {
  const part = doc.createElement("div");
  part.className = PART_CLASS;
  for (const segment of segments) part.append(segmentNodes(doc, segment, context.addresses));
  placeNotes(part, doc, context.notesView, notes);
  return part;
}

/** What the view shows of a body at once, and what follows. */
export interface ReadingPlan {
  /** The reading HTML shown at once: the whole body's, or its first part's. */
  firstHtml: string;
  /** Whether more follows the first part. */
  more: boolean;
  addresses: ReadonlyMap<string, string>;
  notesView: NotesView;
  /** The body as its blocks are lexed, and how long a part and a piece of a paragraph are. */
  text: string;
  partChars: number;
  pieceChars: number;
  /** The notes as they stand after the first part. */
  notesAfterFirst: NoteState;
  /** Where cutting the parts stands after the first, for the first showing of the rest. */
  cutAfterFirst: { cutter: PartCutter; second: Segment[] | null } | null;
}

export function planReading(
  body: string,
  addresses: ReadonlyMap<string, string>,
  notesView: NotesView,
  sizes: PartSizes = DEFAULT_SIZES,
  doc: Document = document,
): ReadingPlan {
  const none: NoteState = { queues: new NoteQueues([]), numbered: [] };
  const { partChars } = sizes;
  const pieceChars = pieceCharsOf(sizes);
  const whole = { more: false, addresses, notesView, text: "", partChars, pieceChars, notesAfterFirst: none, cutAfterFirst: null };
  if (!showsInParts(body, sizes)) return { firstHtml: readingHtml(body, addresses, notesView), ...whole };
  const text = entryBlockText(body);
  const cutter = new PartCutter(text, partChars, pieceChars);
  const first = cutter.nextPart() ?? [];
  const notesAfterFirst: NoteState = { queues: new NoteQueues(notesInOrder(body)), numbered: [] };
  const shown = doc.createElement("div");
  shown.append(partNodes(doc, first, { addresses, notesView }, notesAfterFirst));
  const second = cutter.nextPart();
  return {
    firstHtml: shown.innerHTML,
    more: second !== null || notesAfterFirst.numbered.length > 0,
    addresses,
    notesView,
    text,
    partChars,
    pieceChars,
    notesAfterFirst,
    cutAfterFirst: { cutter, second },
  };
}

// The cutting of the parts after the first: the plan's own the first time; afresh, past the first
// part, after that.
function cutAfterFirst(plan: ReadingPlan): { cutter: PartCutter; second: Segment[] | null } {
  const kept = plan.cutAfterFirst;
  if (kept) {
    plan.cutAfterFirst = null;
    return kept;
  }
  const cutter = new PartCutter(plan.text, plan.partChars, plan.pieceChars);
  // The first part is on the page already; cutting it again lexes what it held, reading nothing inline.
  cutter.nextPart();
  return { cutter, second: cutter.nextPart() };
}

/**
 * Shows the parts of the plan after the first under `content`, one part a step, then the
 * footnote list a stretch a step; each step gives the nodes it added. A plan may be shown again.
 */
export function* laterParts(plan: ReadingPlan, content: Element): Generator<ChildNode[], void, undefined> {
  if (!plan.more) return;
  const doc = content.ownerDocument;
  const notes: NoteState = { queues: plan.notesAfterFirst.queues.copy(), numbered: [...plan.notesAfterFirst.numbered] };
  const { cutter, second } = cutAfterFirst(plan);
  for (let part = second; part; part = cutter.nextPart()) {
    const nodes = partNodes(doc, part, plan, notes);
    content.append(nodes);
    yield [nodes];
  }
  if (plan.notesView !== "traditional" || notes.numbered.length === 0) return;
  const { section, list } = footnoteSection(doc);
  content.append(section);
  for (let from = 0; from < notes.numbered.length; from += FOOTNOTES_PER_STEP) {
    for (const numbered of notes.numbered.slice(from, from + FOOTNOTES_PER_STEP)) list.append(footnoteItem(doc, numbered));
    yield from === 0 ? [section] : [];
  }
}
