// The editor's own undo history. The text field's native history cannot see the changes the
// editor makes itself (formatting, wrapping, pasted Markdown, photo references), so every change
// is recorded here as the text it took away and the text it put in its place.

import { diffForInput, diffTexts } from "../journal/textOps";

interface Selection {
  start: number;
  end: number;
}

export interface UndoChange {
  pos: number;
  removed: string;
  inserted: string;
  selBefore: Selection;
  selAfter: Selection;
}

export const UNDO_LIMIT = 1000;

export function makeUndoChange(
  prev: string,
  next: string,
  selBefore: Selection,
  selAfter: Selection,
  inputType: string,
): UndoChange | null {
  const op =
    diffForInput(prev, next, selBefore.start, selBefore.end, inputType) ?? diffTexts(prev, next);
  if (!op) return null;
  return {
    pos: op.pos,
    removed: op.kind === "insert" ? "" : prev.slice(op.pos, op.pos + op.length),
    inserted: op.kind === "delete" ? "" : op.text,
    selBefore: { start: selBefore.start, end: selBefore.end },
    selAfter: { start: selAfter.start, end: selAfter.end },
  };
}

export function applyUndo(body: string, change: UndoChange): { body: string; sel: Selection } {
  return {
    body: body.slice(0, change.pos) + change.removed + body.slice(change.pos + change.inserted.length),
    sel: { ...change.selBefore },
  };
}

export function applyRedo(body: string, change: UndoChange): { body: string; sel: Selection } {
  return {
    body: body.slice(0, change.pos) + change.inserted + body.slice(change.pos + change.removed.length),
    sel: { ...change.selAfter },
  };
}

// Steps are never merged: every input event is one step, so undo walks back keystroke by keystroke.
export class UndoStack {
  readonly undos: UndoChange[] = [];
  readonly redos: UndoChange[] = [];

  push(change: UndoChange): void {
    this.undos.push(change);
    if (this.undos.length > UNDO_LIMIT) this.undos.splice(0, this.undos.length - UNDO_LIMIT);
    this.redos.length = 0;
  }

  undo(): UndoChange | null {
    const change = this.undos.pop();
    if (!change) return null;
    this.redos.push(change);
    return change;
  }

  redo(): UndoChange | null {
    const change = this.redos.pop();
    if (!change) return null;
    this.undos.push(change);
    return change;
  }

  canUndo(): boolean {
    return this.undos.length > 0;
  }

  canRedo(): boolean {
    return this.redos.length > 0;
  }

  reset(): void {
    this.undos.length = 0;
    this.redos.length = 0;
  }
}
