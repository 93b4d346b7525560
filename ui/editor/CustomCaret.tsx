import { useEffect, useRef, type RefObject } from "react";
import { editorCaretCoords } from "./layerCaretCoords";

export interface CustomCaretProps {
  taRef: RefObject<HTMLTextAreaElement | null>;
  requireFocus?: boolean;
  // The editor's render layer, when there is one: the caret is read from its laid-out characters
  // instead of a mirror of the whole text.
  renderRef?: RefObject<HTMLElement | null>;
}

interface CaretSnapshot {
  value: string;
  selStart: number;
  selEnd: number;
  scrollTop: number;
  clientWidth: number;
  focused: boolean;
}

// Chosen so that the first frame never equals it and always draws.
const NEVER_DRAWN: CaretSnapshot = {
  value: "",
  selStart: -2,
  selEnd: -2,
  scrollTop: -1,
  clientWidth: -1,
  focused: false,
};

const sameSnapshot = (a: CaretSnapshot, b: CaretSnapshot): boolean =>
  a.value === b.value &&
  a.selStart === b.selStart &&
  a.selEnd === b.selEnd &&
  a.scrollTop === b.scrollTop &&
  a.clientWidth === b.clientWidth &&
  a.focused === b.focused;

/**
 * The caret drawn over the editor. The text field's own caret is transparent because the field's
 * text is; this one follows the field's selection, measured on a mirror of its layout. It is moved
 * by its offsets, not by a transform: it is positioned on its own, so that lays out the caret
 * alone, where a changed transform made the engine go over the whole render layer under it.
 */
export function CustomCaret({ taRef, requireFocus = true, renderRef }: CustomCaretProps) {
  const caretRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let previous = NEVER_DRAWN;
    let fontsChanged = false;
    let frame = 0;
    let mounted = true;
    const markFontsChanged = (): void => {
      fontsChanged = true;
    };
    const fonts = typeof document !== "undefined" ? document.fonts : undefined;
    fonts?.ready.then(() => {
      if (mounted) markFontsChanged();
    });
    fonts?.addEventListener?.("loadingdone", markFontsChanged);

    const draw = (): void => {
      frame = requestAnimationFrame(draw);
      const textarea = taRef.current;
      const caret = caretRef.current;
      if (!textarea || !caret) return;
      const snapshot: CaretSnapshot = {
        value: textarea.value,
        selStart: textarea.selectionStart,
        selEnd: textarea.selectionEnd,
        scrollTop: textarea.scrollTop,
        clientWidth: textarea.clientWidth,
        focused: !requireFocus || document.activeElement === textarea,
      };
      if (sameSnapshot(snapshot, previous) && !fontsChanged) return;
      fontsChanged = false;
      const moved = snapshot.selStart !== previous.selStart || snapshot.value !== previous.value;
      previous = snapshot;

      if (!snapshot.focused || snapshot.selStart !== snapshot.selEnd) {
        caret.style.visibility = "hidden";
        caret.style.animationName = "none";
        return;
      }
      const coords = editorCaretCoords(textarea, renderRef?.current ?? null, snapshot.selStart);
      caret.style.height = `${coords.height}px`;
      caret.style.left = `${coords.left}px`;
      caret.style.top = `${coords.top - snapshot.scrollTop}px`;
      caret.style.visibility = "visible";
      if (moved) {
        // Restart the blink so the caret is shown the moment it lands.
        caret.style.animationName = "none";
        void caret.offsetWidth;
      }
      caret.style.animationName = "";
    };
    frame = requestAnimationFrame(draw);

    return () => {
      mounted = false;
      cancelAnimationFrame(frame);
      fonts?.removeEventListener?.("loadingdone", markFontsChanged);
    };
  }, [taRef, requireFocus, renderRef]);

  return <div ref={caretRef} className="write-area__caret" aria-hidden="true" />;
}
