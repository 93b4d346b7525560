// The editor's undo history for one mount. Every change is recorded through `record`, whoever
// made it (typing, the editor's own edits, a finished composition); a change made by undo or redo
// itself is never recorded, so stepping through the history does not grow it.
import { useMemo, useRef, useState } from "react";
import { applyRedo, applyUndo, makeUndoChange, UndoStack } from "./undo";

interface Span {
  start: number;
  end: number;
}

export type HistoryDirection = "undo" | "redo";

export interface UndoHistory {
  record(prev: string, next: string, before: Span, after: Span, inputType: string): void;
  /** Takes the next step back or forward from `body`; `apply` makes the change with recording held off. */
  step(
    direction: HistoryDirection,
    body: string,
    apply: (result: { body: string; sel: Span }, inputType: "historyUndo" | "historyRedo") => void,
  ): void;
  reset(): void;
}

export function useUndoHistory(): UndoHistory {
  const [stack] = useState(() => new UndoStack());
  const running = useRef(false);
  return useMemo(
    () => ({
      record(prev, next, before, after, inputType) {
        if (running.current) return;
        const change = makeUndoChange(prev, next, before, after, inputType);
        if (change) stack.push(change);
      },
      step(direction, body, apply) {
        const change = direction === "undo" ? stack.undo() : stack.redo();
        if (!change) return;
        const result = direction === "undo" ? applyUndo(body, change) : applyRedo(body, change);
        running.current = true;
        try {
          apply(result, direction === "undo" ? "historyUndo" : "historyRedo");
        } finally {
          running.current = false;
        }
      },
      reset() {
        stack.reset();
      },
    }),
    [stack],
  );
}
