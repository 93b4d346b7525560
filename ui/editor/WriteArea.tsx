// The one Markdown editor. The user types into a transparent text field that holds the text, the
// selection and all input; under it the render layer shows the same characters styled, and a
// caret of the editor's own is drawn over both. The host owns the body: every change is reported
// to it (and to the replay recorder), and the body it passes back is what the field shows.
import {
  forwardRef,
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  type ChangeEvent,
  type ClipboardEvent,
  type CompositionEvent,
  type FocusEventHandler,
  type FormEventHandler,
  type KeyboardEvent,
  type MouseEvent,
  type PointerEvent,
  type PointerEventHandler,
  type SyntheticEvent,
  type UIEvent,
} from "react";
import { insertImageRefs } from "../journal/photos";
import { hasModKey } from "../host/platform";
import { CustomCaret } from "./CustomCaret";
import { footnoteHitAt } from "./footnoteHit";
import { italicMarker, pairCloser, toggleInlineFormat, wrapSelection, type FormatKind } from "./formatting";
import { highlightMarkdown } from "./highlightMarkdown";
import { INACTIVE_SELECTION_HIGHLIGHT, PALETTE_EVENT, rangeForOffsets, supportsCustomHighlights } from "./inactiveSelection";
import { keepEditorCaretVisible } from "./layerCaretCoords";
import { continueList } from "./listContinuation";
import { NotePeek, useNotePeek } from "../reading/NotePeek";
import { definitionAt, definitionById, definitionTextStart, refById, refEnd, refForJump } from "../journal/notes";
import { pasteConverter } from "./pasteConverter";
import { patchRenderLayer, splitRenderLines } from "./renderLayerLines";
import { applySelection, caretSelection, readSelection, whenTextareaShows, type SelectionRange } from "./selection";
import { applyRedo, applyUndo, makeUndoChange, UndoStack } from "./undo";
import type { ReplayBinding } from "./useReplayRecorder";

export interface WriteAreaHandle {
  textarea(): HTMLTextAreaElement | null;
  render(): HTMLDivElement | null;
  placeImageRefs(names: readonly string[]): void;
  applyFormat(kind: FormatKind): void;
  goToFootnote(): boolean;
  backToReference(): boolean;
}

export interface WriteAreaProps {
  body: string;
  onBodyChange: (next: string) => void;
  replayRef?: { readonly current: ReplayBinding | null } | null;
  onImageFiles: (files: File[]) => void;
  onSelectionSnapshot?: (sel: SelectionRange) => void;
  onKeyDown?: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  onScroll?: (scrollTop: number) => void;
  onInput?: FormEventHandler<HTMLTextAreaElement>;
  onPointerDown?: PointerEventHandler<HTMLTextAreaElement>;
  onBlur?: FocusEventHandler<HTMLTextAreaElement>;
  placeholder?: string;
}

// Stands on the last line so that a body ending with a line break still shows that empty line.
const LAST_LINE_HOLDER = "\u200B";

interface InputSnapshot {
  start: number;
  end: number;
  type: string;
}

const NO_INPUT: InputSnapshot = { start: 0, end: 0, type: "" };

type SelectionAfter = number | SelectionRange;

export const WriteArea = forwardRef<WriteAreaHandle, WriteAreaProps>(function WriteArea(props, ref) {
  const { body } = props;
  const taRef = useRef<HTMLTextAreaElement>(null);
  const renderRef = useRef<HTMLDivElement>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  // The text as the editor last knew it: the host's body, or the editor's own newer change that
  // the host has not rendered yet.
  const currentBody = useRef(body);
  const lastReported = useRef<string | null>(null);
  const undoStack = useRef(new UndoStack()).current;
  const historyRunning = useRef(false);
  const composing = useRef(false);
  const compositionBaseline = useRef<{ text: string; start: number; end: number } | null>(null);
  const inputSnapshot = useRef<InputSnapshot>(NO_INPUT);
  const returnPlace = useRef<SelectionRange | null>(null);
  // Counts the changes of the text, typed or the editor's own.
  const changeGeneration = useRef(0);
  const hoverFrame = useRef(0);
  const hoverPoint = useRef({ x: 0, y: 0 });
  const notePeek = useNotePeek();

  const lines = useMemo(() => splitRenderLines(highlightMarkdown(body) + LAST_LINE_HOLDER), [body]);
  const shownLines = useRef<readonly string[]>([]);

  // A body that the editor did not report itself came from outside (a patch, a reload, another
  // editor): the undo history no longer fits it. Taken in before anything is painted, so no input
  // can meet the old text.
  const mounted = useRef(false);
  useLayoutEffect(() => {
    if (mounted.current && body !== lastReported.current) undoStack.reset();
    mounted.current = true;
    currentBody.current = body;
    lastReported.current = null;
  }, [body, undoStack]);

  // Before anything is painted, so that the caret and every measurement meet the new text. The
  // layer's height changed with it; it follows the field's scroll.
  useLayoutEffect(() => {
    const render = renderRef.current;
    if (!render) return;
    patchRenderLayer(render, shownLines.current, lines);
    shownLines.current = lines;
    if (taRef.current) render.scrollTop = taRef.current.scrollTop;
  }, [lines]);

  // Takes in a text of the editor's own making and hands it to the replay recorder; the caller then
  // reports it to the host. A selection still waiting for an older text no longer applies.
  const takeOwnChange = useCallback((next: string, selStart: number, selEnd: number, inputType: string) => {
    changeGeneration.current += 1;
    currentBody.current = next;
    lastReported.current = next;
    propsRef.current.replayRef?.current?.onInput(next, selStart, selEnd, inputType);
  }, []);

  const showSelection = useCallback((textarea: HTMLTextAreaElement, sel: SelectionRange) => {
    textarea.focus();
    const applied = applySelection(textarea, sel);
    propsRef.current.onSelectionSnapshot?.(applied);
    keepEditorCaretVisible(textarea, renderRef.current);
  }, []);

  const placeCaret = useCallback(
    (pos: number) => {
      const textarea = taRef.current;
      if (textarea) showSelection(textarea, caretSelection(pos));
    },
    [showSelection],
  );

  const applyEdit = useCallback(
    (next: string, selStart: number, selEnd: number, inputType: string, after: SelectionAfter) => {
      const sel = typeof after === "number" ? caretSelection(after) : after;
      const prev = currentBody.current;
      if (next !== prev) {
        if (!historyRunning.current) {
          const change = makeUndoChange(
            prev,
            next,
            { start: selStart, end: selEnd },
            { start: sel.start, end: sel.end },
            inputType,
          );
          if (change) undoStack.push(change);
        }
        takeOwnChange(next, selStart, selEnd, inputType);
        propsRef.current.onBodyChange(next);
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
    [showSelection, takeOwnChange, undoStack],
  );

  const runHistory = useCallback(
    (direction: "undo" | "redo") => {
      const change = direction === "undo" ? undoStack.undo() : undoStack.redo();
      if (!change) return;
      const result = direction === "undo" ? applyUndo(currentBody.current, change) : applyRedo(currentBody.current, change);
      const textarea = taRef.current;
      const selStart = textarea?.selectionStart ?? 0;
      const selEnd = textarea?.selectionEnd ?? selStart;
      historyRunning.current = true;
      try {
        applyEdit(result.body, selStart, selEnd, direction === "undo" ? "historyUndo" : "historyRedo", {
          start: result.sel.start,
          end: result.sel.end,
          direction: "forward",
        });
      } finally {
        historyRunning.current = false;
      }
    },
    [applyEdit, undoStack],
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
    [applyEdit],
  );

  const jumpToDefinition = useCallback(
    (id: string): boolean => {
      const textarea = taRef.current;
      const definition = definitionById(currentBody.current, id);
      if (!textarea || !definition) return false;
      returnPlace.current = readSelection(textarea);
      placeCaret(definitionTextStart(definition));
      return true;
    },
    [placeCaret],
  );

  const jumpToReference = useCallback(
    (id: string): boolean => {
      const reference = refById(currentBody.current, id);
      if (!taRef.current || !reference) return false;
      returnPlace.current = null;
      placeCaret(refEnd(reference));
      return true;
    },
    [placeCaret],
  );

  useImperativeHandle(
    ref,
    (): WriteAreaHandle => ({
      textarea: () => taRef.current,
      render: () => renderRef.current,
      placeImageRefs(names) {
        const textarea = taRef.current;
        const text = currentBody.current;
        const start = textarea ? textarea.selectionStart : text.length;
        const end = textarea ? textarea.selectionEnd : text.length;
        const edit = insertImageRefs(text, start, end, names);
        applyEdit(edit.body, start, end, "insertPhotoRef", edit.caret);
      },
      applyFormat,
      goToFootnote() {
        const textarea = taRef.current;
        if (!textarea) return false;
        const reference = refForJump(currentBody.current, textarea.selectionStart);
        return reference ? jumpToDefinition(reference.id) : false;
      },
      backToReference() {
        const textarea = taRef.current;
        if (!textarea) return false;
        const definition = definitionAt(currentBody.current, textarea.selectionStart);
        if (definition && jumpToReference(definition.id)) return true;
        const place = returnPlace.current;
        if (!place) return false;
        returnPlace.current = null;
        showSelection(textarea, place);
        return true;
      },
    }),
    [applyEdit, applyFormat, jumpToDefinition, jumpToReference, showSelection],
  );

  // The engine's own beforeinput (React's onBeforeInput is a stand-in without input types).
  useEffect(() => {
    const textarea = taRef.current;
    if (!textarea) return undefined;
    const onBeforeInput = (event: InputEvent) => {
      inputSnapshot.current = { start: textarea.selectionStart, end: textarea.selectionEnd, type: event.inputType };
      if (event.inputType === "historyUndo" || event.inputType === "historyRedo") {
        event.preventDefault();
        runHistory(event.inputType === "historyUndo" ? "undo" : "redo");
      }
    };
    textarea.addEventListener("beforeinput", onBeforeInput);
    return () => textarea.removeEventListener("beforeinput", onBeforeInput);
  }, [runHistory]);

  useEffect(() => {
    if (!supportsCustomHighlights()) return undefined;
    const onPalette = (event: Event) => {
      const open = (event as CustomEvent<boolean>).detail === true;
      CSS.highlights.delete(INACTIVE_SELECTION_HIGHLIGHT);
      const textarea = taRef.current;
      const render = renderRef.current;
      if (!open || !textarea || !render) return;
      const start = Math.min(textarea.selectionStart, textarea.selectionEnd);
      const end = Math.max(textarea.selectionStart, textarea.selectionEnd);
      if (start === end) return;
      const range = rangeForOffsets(render, start, end);
      if (range) CSS.highlights.set(INACTIVE_SELECTION_HIGHLIGHT, new Highlight(range));
    };
    window.addEventListener(PALETTE_EVENT, onPalette);
    return () => {
      window.removeEventListener(PALETTE_EVENT, onPalette);
      CSS.highlights.delete(INACTIVE_SELECTION_HIGHLIGHT);
    };
  }, []);

  useEffect(() => () => cancelAnimationFrame(hoverFrame.current), []);

  const handleChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    const textarea = event.currentTarget;
    const value = textarea.value;
    const prev = currentBody.current;
    // Already taken in at composition end, when the engine sends the final input after it.
    if (value === prev) return;
    const snapshot = inputSnapshot.current;
    if (!historyRunning.current && !composing.current) {
      const change = makeUndoChange(
        prev,
        value,
        { start: snapshot.start, end: snapshot.end },
        { start: textarea.selectionStart, end: textarea.selectionEnd },
        snapshot.type,
      );
      if (change) undoStack.push(change);
    }
    inputSnapshot.current = NO_INPUT;
    takeOwnChange(value, snapshot.start, snapshot.end, snapshot.type);
    propsRef.current.onSelectionSnapshot?.(readSelection(textarea));
    propsRef.current.onBodyChange(value);
    requestAnimationFrame(() => keepEditorCaretVisible(textarea, renderRef.current));
  };

  const handleCompositionStart = (event: CompositionEvent<HTMLTextAreaElement>) => {
    const textarea = event.currentTarget;
    composing.current = true;
    compositionBaseline.current = { text: textarea.value, start: textarea.selectionStart, end: textarea.selectionEnd };
    propsRef.current.replayRef?.current?.onCompositionStart(textarea.selectionStart, textarea.value);
  };

  const handleCompositionEnd = (event: CompositionEvent<HTMLTextAreaElement>) => {
    const textarea = event.currentTarget;
    composing.current = false;
    const value = textarea.value;
    // Some engines end the composition before the input event that carries its last change.
    if (value !== currentBody.current) {
      takeOwnChange(value, 0, 0, "insertCompositionText");
      propsRef.current.onBodyChange(value);
    }
    const baseline = compositionBaseline.current;
    compositionBaseline.current = null;
    if (baseline) {
      const change = makeUndoChange(
        baseline.text,
        value,
        { start: baseline.start, end: baseline.end },
        { start: textarea.selectionStart, end: textarea.selectionEnd },
        "",
      );
      if (change) undoStack.push(change);
    }
    propsRef.current.replayRef?.current?.onCompositionEnd(value);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    propsRef.current.onKeyDown?.(event);
    notePeek.clear();
    const textarea = event.currentTarget;
    const inComposition = composing.current || event.nativeEvent.isComposing;
    const mod = hasModKey(event);
    const key = event.key;

    if (mod && !event.altKey && !inComposition && (key === "z" || key === "Z" || ((key === "y" || key === "Y") && !event.shiftKey))) {
      event.preventDefault();
      runHistory(key === "y" || key === "Y" || event.shiftKey ? "redo" : "undo");
      return;
    }
    if (mod && !event.altKey && !event.shiftKey && (key === "b" || key === "i")) {
      event.preventDefault();
      applyFormat(key === "b" ? "bold" : "italic");
      return;
    }
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
    if (plain && !inComposition) {
      const closer = pairCloser(key);
      const { selectionStart: start, selectionEnd: end } = textarea;
      if (closer !== null && start !== end) {
        event.preventDefault();
        const edit = wrapSelection(currentBody.current, start, end, key, closer);
        applyEdit(edit.body, start, end, "formatPairWrap", { start: edit.selStart, end: edit.selEnd, direction: "forward" });
        return;
      }
    }
    // An Enter that commits an input-method composition belongs to the input method.
    if (key === "Enter" && plain && !event.shiftKey && !inComposition) {
      const { selectionStart: start, selectionEnd: end } = textarea;
      const edit = continueList(currentBody.current, start, end);
      if (!edit) return;
      event.preventDefault();
      applyEdit(edit.body, start, end, "", edit.caret);
    }
  };

  const handlePaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const data = event.clipboardData;
    const fromFiles = [...(data?.files ?? [])];
    const files = fromFiles.length
      ? fromFiles
      : [...(data?.items ?? [])].filter((item) => item.kind === "file").map((item) => item.getAsFile()).filter((f) => f !== null);
    const images = files.filter((file) => file.type.startsWith("image/"));
    if (images.length > 0) {
      event.preventDefault();
      propsRef.current.onImageFiles(images);
      return;
    }
    const textarea = event.currentTarget;
    const html = data?.getData("text/html") ?? "";
    const markdown = html ? pasteConverter.turndown(html).trim() : "";
    if (!markdown) {
      requestAnimationFrame(() => keepEditorCaretVisible(textarea, renderRef.current));
      return;
    }
    event.preventDefault();
    const { selectionStart: start, selectionEnd: end } = textarea;
    const text = currentBody.current;
    applyEdit(text.slice(0, start) + markdown + text.slice(end), start, end, "insertFromPaste", start + markdown.length);
  };

  const handleMouseDown = (event: MouseEvent<HTMLTextAreaElement>) => {
    const render = renderRef.current;
    if (event.button !== 0 || !hasModKey(event) || !render) return;
    const hit = footnoteHitAt(render, event.clientX, event.clientY);
    if (!hit) return;
    event.preventDefault();
    notePeek.clear();
    if (hit.kind === "marker") jumpToDefinition(hit.id);
    else jumpToReference(hit.id);
  };

  const handlePointerMove = (event: PointerEvent<HTMLTextAreaElement>) => {
    hoverPoint.current = { x: event.clientX, y: event.clientY };
    if (hoverFrame.current) return;
    hoverFrame.current = requestAnimationFrame(() => {
      hoverFrame.current = 0;
      const render = renderRef.current;
      const hit = render ? footnoteHitAt(render, hoverPoint.current.x, hoverPoint.current.y) : null;
      const definition = hit?.kind === "marker" ? definitionById(currentBody.current, hit.id) : null;
      if (!hit || !definition || definition.text === "") {
        notePeek.clear();
        return;
      }
      notePeek.hover({
        id: hit.id,
        text: definition.text,
        anchor: { left: hit.rect.left, top: hit.rect.top, bottom: hit.rect.bottom },
      });
    });
  };

  const handleScroll = (event: UIEvent<HTMLTextAreaElement>) => {
    notePeek.clear();
    const scrollTop = event.currentTarget.scrollTop;
    if (renderRef.current) renderRef.current.scrollTop = scrollTop;
    propsRef.current.onScroll?.(scrollTop);
  };

  const handleSelect = (event: SyntheticEvent<HTMLTextAreaElement>) => {
    propsRef.current.onSelectionSnapshot?.(readSelection(event.currentTarget));
  };

  return (
    <div className="write-area">
      <div ref={renderRef} className="write-area__render" aria-hidden="true" />
      <CustomCaret taRef={taRef} renderRef={renderRef} requireFocus />
      <textarea
        ref={taRef}
        className="write-area__input scroll-hidden"
        value={body}
        spellCheck
        autoComplete="off"
        autoCorrect="on"
        placeholder={props.placeholder}
        onChange={handleChange}
        onCompositionStart={handleCompositionStart}
        onCompositionEnd={handleCompositionEnd}
        onKeyDown={handleKeyDown}
        onPaste={handlePaste}
        onMouseDown={handleMouseDown}
        onPointerMove={handlePointerMove}
        onPointerLeave={notePeek.clear}
        onScroll={handleScroll}
        onSelect={handleSelect}
        onInput={props.onInput}
        onPointerDown={props.onPointerDown}
        onBlur={props.onBlur}
      />
      <NotePeek peek={notePeek.peek} />
    </div>
  );
});
