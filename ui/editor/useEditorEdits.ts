// The editor's hold on its text: the body as it last knew it, the undo history, and every change of
// the editor's own making (a format, a wrap, a list's next line, a paste, undo and redo), each
// recorded in the history, handed to the replay recorder and reported to the host, with the
// selection it leaves shown once the field holds the new text.
import { useCallback, useLayoutEffect, useRef, type RefObject } from "react";
import { keepEditorCaretVisible } from "./layerCaretCoords";
import { italicMarker, toggleInlineFormat, type FormatKind } from "./formatting";
import { applySelection, caretSelection, whenTextareaShows, type SelectionRange } from "./selection";
import { useComposition } from "./useComposition";
import type { ReplayBinding } from "./useReplayRecorder";
import { useUndoHistory, type HistoryDirection } from "./useUndoHistory";

/** What the edits read of the editor's props, always the latest. */
export interface EditorEditsProps {
  onBodyChange: (next: string) => void;
  replayRef?: { readonly current: ReplayBinding | null } | null;
  onSelectionSnapshot?: (sel: SelectionRange) => void;
}

/** Where an edit leaves the selection: a caret's offset, or a range. */
export type SelectionAfter = number | SelectionRange;

export function useEditorEdits(
  body: string,
  taRef: RefObject<HTMLTextAreaElement>,
  renderRef: RefObject<HTMLDivElement>,
  props: () => EditorEditsProps,
) {
  // The text as the editor last knew it: the host's body, or the editor's own newer change that
  // the host has not rendered yet.
  const currentBody = useRef(body);
  const lastReported = useRef<string | null>(null);
  const history = useUndoHistory();
  // Counts the changes of the text, typed or the editor's own.
  const changeGeneration = useRef(0);

  // A body that the editor did not report itself came from outside (a patch, a reload, another
  // editor): the undo history no longer fits it. Taken in before anything is painted, so no input
  // can meet the old text.
  const mounted = useRef(false);
  useLayoutEffect(() => {
    if (mounted.current && body !== lastReported.current) history.reset();
    mounted.current = true;
    currentBody.current = body;
    lastReported.current = null;
  }, [body, history]);

  const replay = useCallback(() => props().replayRef?.current, [props]);

  // Takes in a text of the editor's own making and hands it to the replay recorder; the caller then
  // reports it to the host. A selection still waiting for an older text no longer applies.
  const takeOwnChange = useCallback(
    (next: string, selStart: number, selEnd: number, inputType: string) => {
      changeGeneration.current += 1;
      currentBody.current = next;
      lastReported.current = next;
      replay()?.onInput(next, selStart, selEnd, inputType);
    },
    [replay],
  );

  // Some engines end a composition before the input event that carries its last change.
  const adoptFinalText = useCallback(
    (value: string) => {
      if (value === currentBody.current) return;
      takeOwnChange(value, 0, 0, "insertCompositionText");
      props().onBodyChange(value);
    },
    [props, takeOwnChange],
  );
  const composition = useComposition({ history, replay, adoptFinalText });

  const showSelection = useCallback(
    (textarea: HTMLTextAreaElement, sel: SelectionRange) => {
      textarea.focus();
      const applied = applySelection(textarea, sel);
      props().onSelectionSnapshot?.(applied);
      keepEditorCaretVisible(textarea, renderRef.current);
    },
    [props, renderRef],
  );

  const placeCaret = useCallback(
    (pos: number) => {
      const textarea = taRef.current;
      if (textarea) showSelection(textarea, caretSelection(pos));
    },
    [showSelection, taRef],
  );

  const applyEdit = useCallback(
    (next: string, selStart: number, selEnd: number, inputType: string, after: SelectionAfter) => {
      const sel = typeof after === "number" ? caretSelection(after) : after;
      const prev = currentBody.current;
      if (next !== prev) {
        history.record(prev, next, { start: selStart, end: selEnd }, { start: sel.start, end: sel.end }, inputType);
        takeOwnChange(next, selStart, selEnd, inputType);
        props().onBodyChange(next);
      }
      // The selection belongs to this edit only: when the user typed on, or the editor made a newer
      // change, before the field showed this one, setting it would throw the caret back.
      const generation = ++changeGeneration.current;
      whenTextareaShows(
        () => taRef.current,
        next,
        (textarea) => generation === changeGeneration.current && showSelection(textarea, sel),
      );
    },
    [history, props, showSelection, taRef, takeOwnChange],
  );

  const runHistory = useCallback(
    (direction: HistoryDirection) => {
      history.step(direction, currentBody.current, (result, inputType) => {
        const textarea = taRef.current;
        const selStart = textarea?.selectionStart ?? 0;
        const selEnd = textarea?.selectionEnd ?? selStart;
        applyEdit(result.body, selStart, selEnd, inputType, { start: result.sel.start, end: result.sel.end, direction: "forward" });
      });
    },
    [applyEdit, history, taRef],
  );

  const applyFormat = useCallback(
    (kind: FormatKind) => {
      const textarea = taRef.current;
      if (!textarea) return;
      const start = textarea.selectionStart;
      const end = textarea.selectionEnd ?? start;
      const edit = toggleInlineFormat(currentBody.current, start, end, kind, italicMarker());
      applyEdit(edit.body, start, end, "formatInline", { start: edit.selStart, end: edit.selEnd, direction: "forward" });
    },
    [applyEdit, taRef],
  );

  return { currentBody, history, composition, takeOwnChange, showSelection, placeCaret, applyEdit, runHistory, applyFormat };
}
