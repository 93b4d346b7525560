// The editor's selection record and the small operations that read it from and write it to the
// text field.

export type SelectionDirection = "forward" | "backward" | "none";

export interface SelectionRange {
  start: number;
  end: number;
  direction: SelectionDirection;
}

export function caretSelection(pos: number): SelectionRange {
  return { start: pos, end: pos, direction: "none" };
}

const clamp = (value: number, low: number, high: number): number => Math.min(Math.max(value, low), high);

export function clampSelection(sel: SelectionRange, length: number): SelectionRange {
  const start = clamp(sel.start, 0, length);
  const end = clamp(sel.end, start, length);
  return { start, end, direction: sel.direction };
}

/** The end of the selection that moves with the arrow keys. */
export function selectionFocus(sel: SelectionRange): number {
  return sel.direction === "backward" ? sel.start : sel.end;
}

export function readSelection(textarea: HTMLTextAreaElement): SelectionRange {
  const reported = textarea.selectionDirection;
  const direction: SelectionDirection = reported === "forward" || reported === "backward" ? reported : "none";
  return clampSelection(
    { start: textarea.selectionStart ?? 0, end: textarea.selectionEnd ?? 0, direction },
    textarea.value.length,
  );
}

export function applySelection(textarea: HTMLTextAreaElement, sel: SelectionRange): SelectionRange {
  const applied = clampSelection(sel, textarea.value.length);
  textarea.setSelectionRange(applied.start, applied.end, applied.direction);
  return applied;
}

const MAX_RECHECKS = 10;

/**
 * Runs `callback` once the text field holds `value`. React commits a new value a frame or so after
 * the change that caused it; a selection set before that would be set on the old text.
 */
export function whenTextareaShows(
  getTextarea: () => HTMLTextAreaElement | null,
  value: string,
  callback: (textarea: HTMLTextAreaElement) => void,
): void {
  let rechecks = 0;
  const check = (): void => {
    const textarea = getTextarea();
    if (!textarea) return;
    if (textarea.value !== value && rechecks < MAX_RECHECKS) {
      rechecks += 1;
      requestAnimationFrame(check);
      return;
    }
    callback(textarea);
  };
  requestAnimationFrame(check);
}
