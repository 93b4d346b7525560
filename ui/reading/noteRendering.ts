// Places an entry's notes into its rendered HTML, where the renderer left each reference as an
// empty, hidden `sup`: either inline, as an aside after the block that refers to the note, or as
// numbered references with a footnote list at the end.

import type { Note } from "../journal/notes";
import { isValidCalendarDate } from "../journal/naturalDate";

// Ids the system makes are local dates, made unique with "-2", "-3" and so on.
export function noteDateLabel(id: string): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})(?:-\d+)?$/.exec(id);
  if (!match) return null;
  const [year, month, day] = [match[1], match[2], match[3]].map((part) => parseInt(part, 10));
  if (!isValidCalendarDate(year, month, day)) return null;
  return new Date(year, month - 1, day).toLocaleDateString("en-GB", {
    day: "numeric",
    month: "long",
    year: "numeric",
  });
}

// One queue per id: the n-th reference to an id takes the n-th note listed for it. A queue is read
// by moving its start rather than by taking its first note out, which moves every note after it:
// an entry whose references all share an id cost the square of their number.
export class NoteQueues {
  private readonly queues = new Map<string, { notes: Note[]; next: number }>();

  constructor(notes: readonly Note[]) {
    for (const note of notes) {
      const queue = this.queues.get(note.id);
      if (queue) queue.notes.push(note);
      else this.queues.set(note.id, { notes: [note], next: 0 });
    }
  }

  /** The next note for the id, or undefined once its notes are taken. */
  take(id: string): Note | undefined {
    const queue = this.queues.get(id);
    if (!queue || queue.next >= queue.notes.length) return undefined;
    return queue.notes[queue.next++];
  }

  /** Queues that go on from where these stand, leaving these as they are. */
  copy(): NoteQueues {
    const copy = new NoteQueues([]);
    for (const [id, queue] of this.queues) copy.queues.set(id, { notes: queue.notes, next: queue.next });
    return copy;
  }
}

/** A numbered reference: the note it takes and the number it shows. */
export interface NumberedNote {
  id: string;
  note: Note;
  ordinal: number;
}

function references(root: ParentNode): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>("sup.entry-note-ref"));
}

function element(doc: Document, tag: string, className: string, text?: string): HTMLElement {
  const node = doc.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

/**
 * Numbers the references under `root` that take a note, counting on from those in `numbered`,
 * to which they are added. An entry shown in parts numbers each part this way in turn.
 */
export function numberNoteReferences(root: ParentNode, queues: NoteQueues, numbered: NumberedNote[]): void {
  for (const ref of references(root)) {
    const id = ref.getAttribute("data-note-id") ?? "";
    const note = queues.take(id);
    if (!note) continue;
    const ordinal = numbered.length + 1;
    ref.classList.add("entry-note-ref--visible");
    ref.removeAttribute("aria-hidden");
    ref.setAttribute("role", "doc-noteref");
    ref.textContent = String(ordinal);
    numbered.push({ id, note, ordinal });
  }
}

/** The footnotes' section, its list empty. */
export function footnoteSection(doc: Document): { section: HTMLElement; list: HTMLOListElement } {
  const section = element(doc, "section", "entry-view__footnotes");
  section.setAttribute("role", "doc-endnotes");
  section.setAttribute("aria-label", "Footnotes");
  const list = doc.createElement("ol");
  section.appendChild(list);
  return { section, list };
}

/** One footnote of the list. */
export function footnoteItem(doc: Document, { id, note, ordinal }: NumberedNote): HTMLLIElement {
  const item = doc.createElement("li");
  item.setAttribute("data-note-id", id);
  const back = element(doc, "button", "entry-view__fn-ord", String(ordinal));
  back.setAttribute("type", "button");
  back.setAttribute("aria-label", `Back to reference ${ordinal}`);
  item.append(back, " ", element(doc, "span", "entry-view__fn-text", note.text));
  const label = noteDateLabel(id);
  if (label) item.append(" ", element(doc, "span", "entry-view__fn-date", label));
  return item;
}

/** The footnote list for the numbered references, or null when none took a note. */
export function footnoteList(doc: Document, numbered: readonly NumberedNote[]): HTMLElement | null {
  if (numbered.length === 0) return null;
  const { section, list } = footnoteSection(doc);
  for (const one of numbered) list.appendChild(footnoteItem(doc, one));
  return section;
}

export function renderTraditionalFootnotes(html: string, notes: readonly Note[]): string {
  if (notes.length === 0) return html;
  const doc = new DOMParser().parseFromString(html, "text/html");
  const numbered: NumberedNote[] = [];
  numberNoteReferences(doc, new NoteQueues(notes), numbered);
  const section = footnoteList(doc, numbered);
  if (!section) return html;
  doc.body.appendChild(section);
  return doc.body.innerHTML;
}

const NOTE_BLOCKS = "p, li, blockquote, h1, h2, h3, h4, h5, h6";

/**
 * Places the notes of the references under `root` as asides after the blocks that refer to them;
 * whether any was placed. A block's notes follow it in reference order.
 */
export function placeInlineNotes(root: ParentNode, doc: Document, queues: NoteQueues): boolean {
  // The aside last placed after each block, so that a block's notes follow it in reference order.
  const lastAsideAfter = new Map<Element, Element>();
  let placed = false;
  for (const ref of references(root)) {
    const note = queues.take(ref.getAttribute("data-note-id") ?? "");
    if (!note) continue;
    const block = ref.parentElement?.closest(NOTE_BLOCKS) ?? ref.parentElement;
    if (!block) continue;
    const aside = element(doc, "aside", "entry-view__note");
    const label = noteDateLabel(note.id);
    if (label) aside.appendChild(element(doc, "span", "entry-view__note-date", label));
    aside.append(note.text);
    if (block.tagName === "LI") {
      block.appendChild(aside);
    } else if (block.tagName === "TD" || block.tagName === "TH") {
      // Where the page's parser puts what a table row cannot hold: before the table.
      block.closest("table")?.before(aside);
    } else {
      (lastAsideAfter.get(block) ?? block).after(aside);
      lastAsideAfter.set(block, aside);
    }
    placed = true;
  }
  return placed;
}

export function renderInlineNotes(html: string, notes: readonly Note[]): string {
  if (notes.length === 0) return html;
  const doc = new DOMParser().parseFromString(html, "text/html");
  return placeInlineNotes(doc, doc, new NoteQueues(notes)) ? doc.body.innerHTML : html;
}
