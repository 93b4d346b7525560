// Input-method composition in the editor. The changes made while composing reach the host and the
// replay recorder as usual, but the whole composition is one undo step, recorded when it ends
// against the text and selection it started from.
import { useMemo, useRef, type CompositionEvent } from "react";
import type { UndoHistory } from "./useUndoHistory";
import type { ReplayBinding } from "./useReplayRecorder";

interface CompositionOptions {
  history: UndoHistory;
  replay: () => ReplayBinding | null | undefined;
  /** The final text, when the engine ended the composition before the input that carries it. */
  adoptFinalText: (value: string) => void;
}

export interface Composition {
  isComposing(): boolean;
  onCompositionStart(event: CompositionEvent<HTMLTextAreaElement>): void;
  onCompositionEnd(event: CompositionEvent<HTMLTextAreaElement>): void;
}

/** The options' functions should be stable (the handlers are made again when they change). */
export function useComposition({ history, replay, adoptFinalText }: CompositionOptions): Composition {
  const composing = useRef(false);
  const baseline = useRef<{ text: string; start: number; end: number } | null>(null);
  return useMemo(
    () => ({
      isComposing: () => composing.current,
      onCompositionStart(event) {
        const textarea = event.currentTarget;
        composing.current = true;
        baseline.current = { text: textarea.value, start: textarea.selectionStart, end: textarea.selectionEnd };
        replay()?.onCompositionStart(textarea.selectionStart, textarea.value);
      },
      onCompositionEnd(event) {
        const textarea = event.currentTarget;
        composing.current = false;
        const value = textarea.value;
        adoptFinalText(value);
        const started = baseline.current;
        baseline.current = null;
        if (started) {
          history.record(
            started.text,
            value,
            { start: started.start, end: started.end },
            { start: textarea.selectionStart, end: textarea.selectionEnd },
            "",
          );
        }
        replay()?.onCompositionEnd(value);
      },
    }),
    [history, replay, adoptFinalText],
  );
}
