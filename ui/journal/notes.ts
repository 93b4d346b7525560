// Notes in the footnote style of Markdown: a reference "[^id]" in the running text and a definition
// line "[^id]: text", usually at the end of the body. The editor, the reading view and Reflect all
// share this one grammar. Every operation takes and returns whole bodies and never throws: a note,
// sentence or id that is not there means nothing to change.
import { findFoldedRange, foldedText, foldWalk } from "./foldMap";

export const NOTE_DEF_RE = /^\[\^([^\]\n]+)\]:[ \t]?(.*)$/;
export const NOTE_REF_RE = /\[\^([^\]\s]+)\]/g;

const DEFINITION_HEAD_RE = /^\[\^[^\]\n]+\]:/;
const SENTENCE_END_CHARS = ".!?…";

export interface NoteDefinition {
  id: string;
  text: string;
  start: number;
  end: number;
}

export interface NoteRef {
  id: string;
  pos: number;
}

export interface Note {
  id: string;
  text: string;
}

export interface NoteEdit {
  body: string;
  id?: string;
  note: string | null;
}

// The start of the next line after `from` that opens with "[^", or -1: only such a line can be a
// definition, and looking for them directly spares splitting a body of many lines into them all.
function nextDefinitionCandidate(body: string, from: number): number {
  const at = body.indexOf("\n[^", from);
  return at < 0 ? -1 : at + 1;
}

export function noteDefinitions(body: string): NoteDefinition[] {
  const definitions: NoteDefinition[] = [];
  const first = body.startsWith("[^") ? 0 : nextDefinitionCandidate(body, 0);
  for (let lineStart = first; lineStart >= 0; lineStart = nextDefinitionCandidate(body, lineStart)) {
    const lineBreak = body.indexOf("\n", lineStart);
    const end = lineBreak < 0 ? body.length : lineBreak;
    const match = NOTE_DEF_RE.exec(body.slice(lineStart, end));
    if (match) definitions.push({ id: match[1], text: match[2].trim(), start: lineStart, end });
  }
  return definitions;
}

const NOTE_REF_AT_RE = /\[\^([^\]\s]+)\]/y;

export function noteReferences(body: string): NoteRef[] {
  const refs: NoteRef[] = [];
  // The matches of NOTE_REF_RE in turn, tried only where a "[^" stands.
  for (let at = body.indexOf("[^"); at >= 0; ) {
    NOTE_REF_AT_RE.lastIndex = at;
    const match = NOTE_REF_AT_RE.exec(body);
    if (!match) {
      at = body.indexOf("[^", at + 1);
      continue;
    }
    const end = at + match[0].length;
    // "[^id]:" heads a definition line.
    if (body[end] !== ":") refs.push({ id: match[1], pos: at });
    at = body.indexOf("[^", end);
  }
  return refs;
}

// Where one id is defined twice, what the reader sees is the last definition.
function lastDefinitionTexts(body: string): Map<string, string> {
  const texts = new Map<string, string>();
  for (const definition of noteDefinitions(body)) texts.set(definition.id, definition.text);
  return texts;
}

export function notesInOrder(body: string): Array<Note & { refPos: number }> {
  const texts = lastDefinitionTexts(body);
  const notes: Array<Note & { refPos: number }> = [];
  for (const ref of noteReferences(body)) {
    const text = texts.get(ref.id);
    if (text) notes.push({ id: ref.id, text, refPos: ref.pos });
  }
  return notes;
}

export function uniqueNoteId(body: string, base: string): string {
  const used = new Set<string>();
  for (const ref of noteReferences(body)) used.add(ref.id);
  for (const definition of noteDefinitions(body)) used.add(definition.id);
  if (!used.has(base)) return base;
  for (let n = 2; ; n++) {
    const candidate = `${base}-${n}`;
    if (!used.has(candidate)) return candidate;
  }
}

export function localDateId(date: Date = new Date()): string {
  const month = String(date.getMonth() + 1).padStart(2, "0");
  const day = String(date.getDate()).padStart(2, "0");
  return `${String(date.getFullYear()).padStart(4, "0")}-${month}-${day}`;
}

export function refEnd(ref: NoteRef): number {
  return ref.pos + ref.id.length + 3;
}

export function refRange(ref: NoteRef): { start: number; end: number } {
  return { start: ref.pos, end: refEnd(ref) };
}

export function refsOfSentence(body: string, sentence: string): NoteRef[] {
  const span = findFoldedRange(body, sentence);
  if (!span) return [];
  const refs = noteReferences(body);
  // A reference inside the sentence, directly after it or after one character (a blank) is its.
  const attached = refs.filter((ref) => ref.pos >= span.a && ref.pos <= span.b + 1);
  if (attached.length === 0) return attached;
  // References written back to back after those belong to the sentence as well.
  let end = refEnd(attached[attached.length - 1]);
  for (const ref of refs) {
    if (ref.pos === end) {
      attached.push(ref);
      end = refEnd(ref);
    }
  }
  return attached;
}

export function notesOfSentence(body: string, sentence: string): Note[] {
  const texts = lastDefinitionTexts(body);
  const notes: Note[] = [];
  for (const ref of refsOfSentence(body, sentence)) {
    const text = texts.get(ref.id);
    if (text) notes.push({ id: ref.id, text });
  }
  return notes;
}

export function notedSentences(body: string): string[] {
  return notedSentenceChains(body).flat();
}

/**
 * `notedSentences`, in runs where each text starts with the one before it: the references of one
 * line with no sentence end between them all lead back to the same start, and their texts are
 * ever longer cuts of one fold. They are cut from that one fold rather than folded one by one,
 * which for a line of many notes folded the line again at every note.
 */
export function notedSentenceChains(body: string): string[][] {
  const refs = noteReferences(body);
  const starts = sentenceStartsOf(body, refs);
  const chains: string[][] = [];
  for (let first = 0; first < refs.length; ) {
    let last = first;
    while (last + 1 < refs.length && starts[last + 1] === starts[first]) last++;
    const start = starts[first];
    const marks = refs.slice(first, last).map((ref) => ref.pos - start);
    const { fold, reached } = foldWalk(body.slice(start, refs[last].pos), marks);
    let chain: string[] = [];
    const flush = () => {
      if (chain.length > 0) chains.push(chain);
      chain = [];
    };
    for (let k = first; k < last; k++) {
      const length = reached[k - first];
      if (length >= 0) {
        if (length > 0) chain.push(fold.text.slice(0, length));
        continue;
      }
      // The walk stepped over this reference (a link or an address running across it): the text
      // up to it is folded apart, and is no cut of the longer fold.
      const apart = foldedText(body.slice(start, refs[k].pos));
      if (apart === "") continue;
      flush();
      chains.push([apart]);
    }
    if (fold.text !== "") chain.push(fold.text);
    flush();
    first = last + 1;
  }
  return chains;
}

// Where the text noted by each reference begins: just after the last sentence end (an end mark
// followed by white space) between its line's start and the character before it, else the line's
// start. The character directly before a reference never ends an earlier sentence: a note set
// right after a full stop belongs to the sentence that stop ends.
function sentenceStartsOf(body: string, refs: readonly NoteRef[]): number[] {
  const starts: number[] = [];
  let lineStart = 0;
  let lastEnd = -1;
  let k = 0;
  for (const ref of refs) {
    for (; k <= ref.pos - 2; k++) {
      if (body[k] === "\n") {
        lineStart = k + 1;
        lastEnd = -1;
      } else if (k > lineStart && SENTENCE_END_CHARS.includes(body[k]) && /\s/.test(body[k + 1])) {
        lastEnd = k + 1;
      }
    }
    if (ref.pos >= 1 && body[ref.pos - 1] === "\n") starts.push(ref.pos);
    else starts.push(lastEnd >= 0 ? lastEnd : lineStart);
  }
  return starts;
}

function normalizeNoteText(text: string): string {
  return text.trim().replace(/\s+/g, " ");
}

function definitionLine(id: string, text: string): string {
  return `[^${id}]: ${text}`;
}

export function appendNoteDefinition(body: string, id: string, text: string): string {
  const kept = body.replace(/\s+$/, "");
  const lastLine = kept.slice(kept.lastIndexOf("\n") + 1);
  // Definitions stand one per line in a block of their own, after a blank line.
  const separator = DEFINITION_HEAD_RE.test(lastLine) ? "\n" : "\n\n";
  return kept + separator + definitionLine(id, text);
}

export function addNote(
  body: string,
  sentence: string,
  text: string,
  id: string = localDateId(),
): NoteEdit | null {
  const note = normalizeNoteText(text);
  if (note === "") return null;
  const attached = refsOfSentence(body, sentence);
  let at: number;
  if (attached.length > 0) {
    at = refEnd(attached[attached.length - 1]);
  } else {
    const span = findFoldedRange(body, sentence);
    if (!span) return null;
    at = span.b;
  }
  const noteId = uniqueNoteId(body, id);
  const withRef = `${body.slice(0, at)}[^${noteId}]${body.slice(at)}`;
  return { body: appendNoteDefinition(withRef, noteId, note), id: noteId, note };
}

export function editNote(body: string, id: string, text: string): NoteEdit | null {
  const ref = refById(body, id);
  const definition = definitionById(body, id);
  if (!ref && !definition) return null;
  const note = normalizeNoteText(text);
  if (note !== "") {
    if (!definition) return { body: appendNoteDefinition(body, id, note), note };
    if (definition.text === note) return null;
    const line = definitionLine(id, note);
    return { body: body.slice(0, definition.start) + line + body.slice(definition.end), note };
  }
  return { body: deleteNote(body, ref, definition), note: null };
}

// The later of the two goes first so that the earlier one's offsets still hold.
function deleteNote(body: string, ref: NoteRef | null, definition: NoteDefinition | null): string {
  const removeRef = (text: string) =>
    ref ? text.slice(0, ref.pos) + text.slice(refEnd(ref)) : text;
  const removeDefinition = (text: string) =>
    definition ? removeRangeTidy(text, definition.start, definition.end) : text;
  if (ref && definition && ref.pos >= definition.start && ref.pos <= definition.end) {
    // A reference inside its own definition line goes with the line.
    return removeDefinition(body);
  }
  if (definition && (!ref || definition.start > ref.pos)) return removeRef(removeDefinition(body));
  return removeDefinition(removeRef(body));
}

function countLeading(text: string, ch: string): number {
  let count = 0;
  while (count < text.length && text[count] === ch) count++;
  return count;
}

function countTrailing(text: string, ch: string): number {
  let count = 0;
  while (count < text.length && text[text.length - 1 - count] === ch) count++;
  return count;
}

export function removeRangeTidy(body: string, start: number, end: number): string {
  const cut = body[end] === "\n" ? end + 1 : end;
  let before = body.slice(0, start);
  const after = body.slice(cut);
  if (after.trim() === "") {
    const trailing = /\s*$/.exec(before)!;
    const lineBreak = trailing[0].indexOf("\n");
    if (lineBreak >= 0) before = before.slice(0, trailing.index + lineBreak);
    return before;
  }
  const beforeBreaks = countTrailing(before, "\n");
  const afterBreaks = countLeading(after, "\n");
  // At most one blank line is left between what stood before and after the removed range.
  if (beforeBreaks + afterBreaks > 2) {
    const kept = before.slice(0, before.length - beforeBreaks);
    before = kept + "\n".repeat(Math.max(0, 2 - afterBreaks));
  }
  return before + after;
}

export function refAt(body: string, pos: number): NoteRef | null {
  return noteReferences(body).find((ref) => pos >= ref.pos && pos <= refEnd(ref)) ?? null;
}

export function refForJump(body: string, pos: number): NoteRef | null {
  const refs = noteReferences(body);
  if (refs.length === 0) return null;
  return refAt(body, pos) ?? refs.find((ref) => ref.pos >= pos) ?? refs[0];
}

export function definitionAt(body: string, pos: number): NoteDefinition | null {
  return noteDefinitions(body).find((def) => pos >= def.start && pos <= def.end) ?? null;
}

export function definitionById(body: string, id: string): NoteDefinition | null {
  return noteDefinitions(body).find((def) => def.id === id) ?? null;
}

export function refById(body: string, id: string): NoteRef | null {
  return noteReferences(body).find((ref) => ref.id === id) ?? null;
}

export function definitionTextStart(definition: NoteDefinition): number {
  return Math.min(definition.start + definition.id.length + 5, definition.end);
}
