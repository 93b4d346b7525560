// The reading HTML of an entry, shown in parts when the entry is large: rendering and inserting a
// body of megabytes at once held the first frame for seconds and the page for as long. A large
// body is cut into parts at blank lines where no block can run on across them; the first part is
// shown at once and the others follow one at a time, the way a long page loads. The notes are
// placed over the whole entry alike: the n-th reference to an id takes the n-th note wherever it
// stands, footnotes are numbered on from part to part, and their list comes with the last part.

import { notesInOrder } from "../journal/notes";
import { renderEntryHtml } from "./markdownRenderer";
import {
  footnoteList,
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
/** About how much Markdown one part holds: rendered and inserted well within a frame's budget. */
export const PART_CHARS = 24_000;

export interface PartSizes {
  partChars: number;
  wholeUpTo: number;
}

const DEFAULT_SIZES: PartSizes = { partChars: PART_CHARS, wholeUpTo: PARTED_BODY_CHARS };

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

const FENCE_OPEN_RE = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const FENCE_CLOSE_RE = /^ {0,3}(`{3,}|~{3,}) *$/;
const BLANK_LINE_RE = /^[ \t]*$/;
const LIST_ITEM_RE = /^(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)/;
// A heading of "#" marks ends whatever block is above it, blank line or not.
const HEADING_RE = /^#{1,6}(?:[ \t]|$)/;
// A note's definition line is a block of its own when it follows a blank line or another such
// definition; after other text it may be read as part of a list item or quote.
const NOTE_DEFINITION_RE = /^\[\^[^\]\n]+\]:/;

// Whether a line after a blank line starts a block of its own: it is not indented (code, or the
// continuation of a list item) and opens no list item (a list runs on across blank lines).
function startsOwnBlock(line: string): boolean {
  const first = line.charCodeAt(0);
  return first !== 0x20 && first !== 0x09 && !LIST_ITEM_RE.test(line);
}

/**
 * The body in parts of about `partChars` each, cut only outside fenced code at the start of a
 * heading, of a note's definition after another or of a line that follows a blank line and starts a block of its own; null when the body is rendered
 * whole (small, or holding what reaches across blocks).
 */
export function readingParts(body: string, sizes: PartSizes = DEFAULT_SIZES): string[] | null {
  const { partChars, wholeUpTo } = sizes;
  if (body.length <= wholeUpTo || RAW_HTML_RE.test(body) || LINK_DEFINITION_RE.test(body)) return null;
  // The renderer reads every kind of line break as a line feed.
  const text = body.includes("\r") ? body.replace(/\r\n|\r/g, "\n") : body;
  const parts: string[] = [];
  let partStart = 0;
  let fence: string | null = null;
  let afterBlank = false;
  let afterDefinition = false;
  for (let lineStart = 0; lineStart < text.length; ) {
    const lineBreak = text.indexOf("\n", lineStart);
    const lineEnd = lineBreak < 0 ? text.length : lineBreak;
    const line = text.slice(lineStart, lineEnd);
    if (fence !== null) {
      const close = FENCE_CLOSE_RE.exec(line);
      if (close && close[1][0] === fence[0] && close[1].length >= fence.length) fence = null;
    } else if (BLANK_LINE_RE.test(line)) {
      afterBlank = true;
      afterDefinition = false;
    } else {
      const ownBlock = afterBlank && startsOwnBlock(line);
      const definition = NOTE_DEFINITION_RE.test(line);
      if ((ownBlock || HEADING_RE.test(line) || (definition && afterDefinition)) && lineStart - partStart >= partChars) {
        parts.push(text.slice(partStart, lineStart));
        partStart = lineStart;
      }
      afterDefinition = definition && (ownBlock || afterDefinition);
      afterBlank = false;
      const open = FENCE_OPEN_RE.exec(line);
      if (open && !(open[1][0] === "`" && open[2].includes("`"))) fence = open[1];
    }
    lineStart = lineEnd + 1;
  }
  parts.push(text.slice(partStart));
  return parts.length > 1 ? parts : null;
}

interface NoteState {
  queues: NoteQueues;
  numbered: NumberedNote[];
}

/** What the view shows of a body at once, and what follows. */
export interface ReadingPlan {
  /** The reading HTML shown at once: the whole body's, or its first part's. */
  firstHtml: string;
  /** The Markdown of the parts that follow, in order. */
  rest: readonly string[];
  addresses: ReadonlyMap<string, string>;
  notesView: NotesView;
  /** The notes as they stand after the first part. */
  notesAfterFirst: NoteState;
}

function placeNotes(root: ParentNode, doc: Document, notesView: NotesView, notes: NoteState): void {
  if (notesView === "traditional") numberNoteReferences(root, notes.queues, notes.numbered);
  else placeInlineNotes(root, doc, notes.queues);
}

// One part's nodes, its notes placed.
function partNodes(doc: Document, markdown: string, plan: Omit<ReadingPlan, "firstHtml" | "rest">, notes: NoteState): DocumentFragment {
  const template = doc.createElement("template");
  template.innerHTML = renderEntryHtml(markdown, plan.addresses);
  placeNotes(template.content, doc, plan.notesView, notes);
  return template.content;
}

export function planReading(
  body: string,
  addresses: ReadonlyMap<string, string>,
  notesView: NotesView,
  sizes: PartSizes = DEFAULT_SIZES,
  doc: Document = document,
): ReadingPlan {
  const parts = readingParts(body, sizes);
  if (!parts) {
    const none: NoteState = { queues: new NoteQueues([]), numbered: [] };
    return { firstHtml: readingHtml(body, addresses, notesView), rest: [], addresses, notesView, notesAfterFirst: none };
  }
  const notesAfterFirst: NoteState = { queues: new NoteQueues(notesInOrder(body)), numbered: [] };
  const first = doc.createElement("div");
  first.append(partNodes(doc, parts[0], { addresses, notesView, notesAfterFirst }, notesAfterFirst));
  return { firstHtml: first.innerHTML, rest: parts.slice(1), addresses, notesView, notesAfterFirst };
}

/**
 * The nodes of the parts after the first, one part a step; the footnote list comes with the
 * last. Each run starts afresh from the plan, so a plan may be shown again.
 */
export function* laterParts(plan: ReadingPlan, doc: Document = document): Generator<DocumentFragment, void, undefined> {
  const notes: NoteState = { queues: plan.notesAfterFirst.queues.copy(), numbered: [...plan.notesAfterFirst.numbered] };
  for (let index = 0; index < plan.rest.length; index++) {
    const nodes = partNodes(doc, plan.rest[index], plan, notes);
    if (index === plan.rest.length - 1 && plan.notesView === "traditional") {
      const list = footnoteList(doc, notes.numbered);
      if (list) nodes.append(list);
    }
    yield nodes;
  }
}
