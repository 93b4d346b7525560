// Every change of an entry body, typed or made by the editor itself, is described as one TextOp
// against the text before it. The undo stack and the replay recorder both rest on these ops, so
// an op must always turn the old text into the new one exactly.
//
// Positions and lengths count UTF-16 code units, the unit of the text field's selection.

export type TextOp =
  | { kind: "insert"; pos: number; text: string }
  | { kind: "delete"; pos: number; length: number }
  | { kind: "replace"; pos: number; length: number; text: string };

export const INSERT_INPUT_TYPES: ReadonlySet<string> = new Set([
  "insertText",
  "insertReplacementText",
  "insertFromPaste",
  "insertFromDrop",
  "insertFromYank",
  "insertCompositionText",
  "insertLineBreak",
  "insertParagraph",
]);

export const DELETE_BACKWARD_INPUT_TYPES: ReadonlySet<string> = new Set([
  "deleteContentBackward",
  "deleteWordBackward",
  "deleteSoftLineBackward",
  "deleteHardLineBackward",
]);

export const DELETE_FORWARD_INPUT_TYPES: ReadonlySet<string> = new Set([
  "deleteContentForward",
  "deleteWordForward",
  "deleteSoftLineForward",
  "deleteHardLineForward",
]);

export const DELETE_RANGE_INPUT_TYPES: ReadonlySet<string> = new Set([
  "deleteByCut",
  "deleteByDrag",
  "deleteContent",
]);

// The plain difference: the longest common prefix, then the longest common suffix of what is
// left. A character typed into a run of equal characters is therefore placed at the run's end.
export function diffTexts(prev: string, next: string): TextOp | null {
  if (prev === next) return null;
  const shorter = Math.min(prev.length, next.length);
  let prefix = 0;
  while (prefix < shorter && prev.charCodeAt(prefix) === next.charCodeAt(prefix)) prefix++;
  const suffixLimit = shorter - prefix;
  let suffix = 0;
  while (
    suffix < suffixLimit &&
    prev.charCodeAt(prev.length - 1 - suffix) === next.charCodeAt(next.length - 1 - suffix)
  ) {
    suffix++;
  }
  const removed = prev.length - prefix - suffix;
  const inserted = next.slice(prefix, next.length - suffix);
  if (removed === 0) return { kind: "insert", pos: prefix, text: inserted };
  if (inserted === "") return { kind: "delete", pos: prefix, length: removed };
  return { kind: "replace", pos: prefix, length: removed, text: inserted };
}

export function insertionOp(
  prev: string,
  next: string,
  selStart: number,
  selEnd: number,
): TextOp | null {
  const insertedEnd = next.length - (prev.length - selEnd);
  if (insertedEnd < selStart) return diffTexts(prev, next);
  const inserted = next.slice(selStart, insertedEnd);
  if (selStart === selEnd) {
    return inserted === "" ? null : { kind: "insert", pos: selStart, text: inserted };
  }
  return { kind: "replace", pos: selStart, length: selEnd - selStart, text: inserted };
}

// A collapsed Backspace or Delete removes what the text lost right before or right after the caret.
function caretDeletionOp(
  prev: string,
  next: string,
  selStart: number,
  selEnd: number,
  side: "before" | "after",
): TextOp | null {
  if (selStart !== selEnd) return { kind: "delete", pos: selStart, length: selEnd - selStart };
  const removed = prev.length - next.length;
  if (removed <= 0) return diffTexts(prev, next);
  return { kind: "delete", pos: side === "before" ? selStart - removed : selStart, length: removed };
}

export function backwardDeletionOp(prev: string, next: string, selStart: number, selEnd: number): TextOp | null {
  return caretDeletionOp(prev, next, selStart, selEnd, "before");
}

export function forwardDeletionOp(prev: string, next: string, selStart: number, selEnd: number): TextOp | null {
  return caretDeletionOp(prev, next, selStart, selEnd, "after");
}

export function rangeDeletionOp(
  prev: string,
  next: string,
  selStart: number,
  selEnd: number,
): TextOp | null {
  if (selStart === selEnd) return diffTexts(prev, next);
  return { kind: "delete", pos: selStart, length: selEnd - selStart };
}

// The input type and the selection just before the input tell where an ambiguous change happened
// (a Backspace in "aaa" removes the character before the caret, not the last "a"). They come from
// the engine's beforeinput event and can be stale, for example when the engine changed the text
// differently from what its input type promises, or the selection moved in between; an op built
// from them that does not turn the old text into the new one would corrupt every undo step and
// every replay after it, so such an op gives way to the plain difference.
export function diffForInput(
  prev: string,
  next: string,
  selStart: number,
  selEnd: number,
  inputType: string,
): TextOp | null {
  if (prev === next) return null;
  const start = Math.min(selStart, selEnd);
  const end = Math.max(selStart, selEnd);
  let op: TextOp | null;
  if (INSERT_INPUT_TYPES.has(inputType)) op = insertionOp(prev, next, start, end);
  else if (DELETE_BACKWARD_INPUT_TYPES.has(inputType)) op = backwardDeletionOp(prev, next, start, end);
  else if (DELETE_FORWARD_INPUT_TYPES.has(inputType)) op = forwardDeletionOp(prev, next, start, end);
  else if (DELETE_RANGE_INPUT_TYPES.has(inputType)) op = rangeDeletionOp(prev, next, start, end);
  else return diffTexts(prev, next);
  if (op === null || !reproduces(prev, next, op)) return diffTexts(prev, next);
  return op;
}

/** The text that `op` makes of `text`. */
export function applyTextOp(text: string, op: TextOp): string {
  const removedLength = op.kind === "insert" ? 0 : op.length;
  return text.slice(0, op.pos) + (op.kind === "delete" ? "" : op.text) + text.slice(op.pos + removedLength);
}

function reproduces(prev: string, next: string, op: TextOp): boolean {
  const removedLength = op.kind === "insert" ? 0 : op.length;
  if (op.pos < 0 || removedLength < 0 || op.pos + removedLength > prev.length) return false;
  return applyTextOp(prev, op) === next;
}
