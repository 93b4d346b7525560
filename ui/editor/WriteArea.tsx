// The one Markdown editor. The user types into a transparent text field that holds the text, the
// selection and all input; under it the render layer shows the same characters styled, and a
// caret of the editor's own is drawn over both. The host owns the body: every change is reported
// to it (and to the replay recorder), and the body it passes back is what the field shows.
import {
  forwardRef,
  useCallback,
  useEffect,
  useImperativeHandle,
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
import { definitionById } from "../journal/notes";
import { mayHoldHostImages, readClipboardImages } from "../host/clipboard";
import { hasModKey } from "../host/platform";
import { useLatest } from "../react/useLatest";
import { NotePeek } from "../reading/NotePeek";
import { CustomCaret } from "./CustomCaret";
import { footnoteHitAt } from "./footnoteHit";
import { pairCloser, wrapSelection, type FormatKind } from "./formatting";
import { bindingForEvent } from "./keymap";
import { keepEditorCaretVisible } from "./layerCaretCoords";
import { continueList } from "./listContinuation";
import { pasteConverter } from "./pasteConverter";
import { readSelection, type SelectionRange } from "./selection";
import { useEditorEdits } from "./useEditorEdits";
import { useInactiveSelection } from "./useInactiveSelection";
import { useNoteJumps } from "./useNoteJumps";
import { useNotePeekHover } from "./useNotePeekHover";
import { useRenderLayer } from "./useRenderLayer";
import type { ReplayBinding } from "./useReplayRecorder";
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

export const WriteArea = forwardRef<WriteAreaHandle, WriteAreaProps>(function WriteArea(props, ref) {
  const { body } = props;
  const taRef = useRef<HTMLTextAreaElement>(null);
  const { attachLayer, renderRef } = useRenderLayer(body, taRef);
  // Read by handlers, effects and deferred callbacks, never while rendering.
  const latestProps = useLatest(props);
  const edits = useEditorEdits(body, taRef, renderRef, latestProps);
  const { currentBody, history, composition, takeOwnChange, applyEdit, runHistory, applyFormat } = edits;
  const notes = useNoteJumps(taRef, currentBody, edits.placeCaret, edits.showSelection);
  const inputSnapshot = useRef<InputSnapshot>(NO_INPUT);

  const noteText = useCallback((id: string) => definitionById(currentBody.current, id)?.text ?? null, [currentBody]);
  const notePeek = useNotePeekHover(renderRef, noteText);
  useInactiveSelection(taRef, renderRef);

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
      goToFootnote: notes.goToFootnote,
      backToReference: notes.backToReference,
    }),
    [applyEdit, applyFormat, currentBody, notes.backToReference, notes.goToFootnote, renderRef],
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
    latestProps().onSelectionSnapshot?.(readSelection(textarea));
    latestProps().onBodyChange(value);
    requestAnimationFrame(() => keepEditorCaretVisible(textarea, renderRef.current));
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    latestProps().onKeyDown?.(event);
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

  // Pasted text replaces the selection the field has when it arrives.
  const insertPasted = (textarea: HTMLTextAreaElement, pasted: string) => {
    const { selectionStart: start, selectionEnd: end } = textarea;
    const text = currentBody.current;
    applyEdit(text.slice(0, start) + pasted + text.slice(end), start, end, "insertFromPaste", start + pasted.length);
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
      latestProps().onImageFiles(images);
      return;
    }
    const textarea = event.currentTarget;
    const html = data?.getData("text/html") ?? "";
    const markdown = html ? pasteConverter.turndown(html).trim() : "";
    if (files.length === 0 && mayHoldHostImages(data)) {
      // Only the host sees a copied picture or the files of a copied file list; without photos
      // there, the paste is the text the engine offered, as its own paste would have been.
      event.preventDefault();
      const text = markdown || (data?.getData("text/plain") ?? "");
      const pasteText = () => {
        if (text) insertPasted(textarea, text);
      };
      readClipboardImages().then(
        (found) => (found.length > 0 ? latestProps().onImageFiles(found) : pasteText()),
        (error: unknown) => {
          console.warn(`[paste] the clipboard could not be read: ${String(error)}`);
          pasteText();
        },
      );
      return;
    }
    if (!markdown) {
      requestAnimationFrame(() => keepEditorCaretVisible(textarea, renderRef.current));
      return;
    }
    event.preventDefault();
    insertPasted(textarea, markdown);
  };

  const handleMouseDown = (event: MouseEvent<HTMLTextAreaElement>) => {
    const render = renderRef.current;
    if (event.button !== 0 || !hasModKey(event) || !render) return;
    const hit = footnoteHitAt(render, event.clientX, event.clientY);
    if (!hit) return;
    event.preventDefault();
    notePeek.clear();
    if (hit.kind === "marker") notes.jumpToDefinition(hit.id);
    else notes.jumpToReference(hit.id);
  };

  const handleScroll = (event: UIEvent<HTMLTextAreaElement>) => {
    notePeek.clear();
    const scrollTop = event.currentTarget.scrollTop;
    if (renderRef.current) renderRef.current.scrollTop = scrollTop;
    latestProps().onScroll?.(scrollTop);
  };

  const handleSelect = (event: SyntheticEvent<HTMLTextAreaElement>) => {
    latestProps().onSelectionSnapshot?.(readSelection(event.currentTarget));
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
