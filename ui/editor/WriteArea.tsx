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
  useRef,
  type ChangeEvent,
  type ClipboardEvent,
  type FocusEventHandler,
  type FormEventHandler,
  type KeyboardEvent,
  type MouseEvent,
  type PointerEventHandler,
  type SyntheticEvent,
  type UIEvent,
} from "react";
import { insertImageRefs } from "../journal/photos";
import { hasModKey } from "../host/platform";
import { CustomCaret } from "./CustomCaret";
import { footnoteHitAt } from "./footnoteHit";
import { italicMarker, pairCloser, toggleInlineFormat, wrapSelection, type FormatKind } from "./formatting";
import { bindingForEvent } from "./keymap";
import { keepEditorCaretVisible } from "./layerCaretCoords";
import { continueList } from "./listContinuation";
import { NotePeek } from "../reading/NotePeek";
import { definitionAt, definitionById, definitionTextStart, refById, refEnd, refForJump } from "../journal/notes";
import { pasteConverter } from "./pasteConverter";
import { applySelection, caretSelection, readSelection, whenTextareaShows, type SelectionRange } from "./selection";
import { useComposition } from "./useComposition";
import { useInactiveSelection } from "./useInactiveSelection";
import { useNotePeekHover } from "./useNotePeekHover";
import { useRenderLayer } from "./useRenderLayer";
import type { ReplayBinding } from "./useReplayRecorder";
import { useUndoHistory, type HistoryDirection } from "./useUndoHistory";
import { WRITE_AREA_KEYMAP } from "./writeAreaKeymap";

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
  const { attachLayer, renderRef } = useRenderLayer(body, taRef);
  // Read by handlers, effects and deferred callbacks, never while rendering.
  const propsRef = useRef(props);
  useLayoutEffect(() => {
    propsRef.current = props;
  });
  // The text as the editor last knew it: the host's body, or the editor's own newer change that
  // the host has not rendered yet.
  const currentBody = useRef(body);
  const lastReported = useRef<string | null>(null);
  const history = useUndoHistory();
  const inputSnapshot = useRef<InputSnapshot>(NO_INPUT);
  const returnPlace = useRef<SelectionRange | null>(null);
  // Counts the changes of the text, typed or the editor's own.
  const changeGeneration = useRef(0);

  const noteText = useCallback((id: string) => definitionById(currentBody.current, id)?.text ?? null, []);
  const notePeek = useNotePeekHover(renderRef, noteText);
  useInactiveSelection(taRef, renderRef);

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

  const replay = useCallback(() => propsRef.current.replayRef?.current, []);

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
      propsRef.current.onBodyChange(value);
    },
    [takeOwnChange],
  );
  const composition = useComposition({ history, replay, adoptFinalText });

  const showSelection = useCallback((textarea: HTMLTextAreaElement, sel: SelectionRange) => {
    textarea.focus();
    const applied = applySelection(textarea, sel);
    propsRef.current.onSelectionSnapshot?.(applied);
    keepEditorCaretVisible(textarea, renderRef.current);
  }, [renderRef]);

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
        history.record(prev, next, { start: selStart, end: selEnd }, { start: sel.start, end: sel.end }, inputType);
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
    [history, showSelection, takeOwnChange],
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
    [applyEdit, history],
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
    [applyEdit, applyFormat, jumpToDefinition, jumpToReference, renderRef, showSelection],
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

  const handleChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    const textarea = event.currentTarget;
    const value = textarea.value;
    const prev = currentBody.current;
    // Already taken in at composition end, when the engine sends the final input after it.
    if (value === prev) return;
    const snapshot = inputSnapshot.current;
    if (!composition.isComposing()) {
      history.record(
        prev,
        value,
        { start: snapshot.start, end: snapshot.end },
        { start: textarea.selectionStart, end: textarea.selectionEnd },
        snapshot.type,
      );
    }
    inputSnapshot.current = NO_INPUT;
    takeOwnChange(value, snapshot.start, snapshot.end, snapshot.type);
    propsRef.current.onSelectionSnapshot?.(readSelection(textarea));
    propsRef.current.onBodyChange(value);
    requestAnimationFrame(() => keepEditorCaretVisible(textarea, renderRef.current));
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    propsRef.current.onKeyDown?.(event);
    notePeek.clear();
    const textarea = event.currentTarget;
    const inComposition = composition.isComposing() || event.nativeEvent.isComposing;
    const key = event.key;

    const binding = bindingForEvent(WRITE_AREA_KEYMAP, event, inComposition);
    if (binding) {
      event.preventDefault();
      if (binding.action === "undo" || binding.action === "redo") runHistory(binding.action);
      else applyFormat(binding.action);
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
      <div ref={attachLayer} className="write-area__render" aria-hidden="true" />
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
        onCompositionStart={composition.onCompositionStart}
        onCompositionEnd={composition.onCompositionEnd}
        onKeyDown={handleKeyDown}
        onPaste={handlePaste}
        onMouseDown={handleMouseDown}
        onPointerMove={notePeek.onPointerMove}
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
