// Where the caret goes when the Entry view starts editing: at the spot a reading click landed,
// with the clicked line kept at the height it was clicked at; without a click, where the last
// edit session left it, or at the end of the text the first time.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import { caretTop } from "../../editor/caretGeometry";
import { applySelection, caretSelection, selectionFocus, type SelectionRange } from "../../editor/selection";
import { textareaOffsetAtPoint } from "../../editor/textareaOffsetAtPoint";
import type { WriteAreaHandle } from "../../editor/WriteArea";
import { locateContext } from "../../journal/pageContext";
import type { ClickPlacement } from "./entryTypes";

const FALLBACK_LINE_HEIGHT = 37;

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), Math.max(low, high));
}

/** The caret and scroll position a reading click asks for, or none when it cannot be found. */
function placementTarget(
  textarea: HTMLTextAreaElement,
  layer: HTMLElement,
  placement: ClickPlacement,
): { selection: SelectionRange; scroll: number } | null {
  const offset = placement.textContext ? locateContext(textarea.value, placement.textContext) : null;
  if (offset !== null) {
    const wanted = caretTop(textarea, offset) - (placement.clientY - textarea.getBoundingClientRect().top);
    return { selection: caretSelection(offset), scroll: clamp(wanted, 0, textarea.scrollHeight - textarea.clientHeight) };
  }
  const hit = textareaOffsetAtPoint(textarea, layer, placement);
  return hit ? { selection: caretSelection(hit.offset), scroll: hit.scrollTop } : null;
}

export interface CaretPlacement {
  /** The click that starts the next edit session, or none. */
  recordPlacement: (placement: ClickPlacement | null) => void;
  /** The editor's reports, kept for the next session. */
  onSelectionSnapshot: (selection: SelectionRange) => void;
  onScroll: (top: number) => void;
}

export function useCaretPlacement(editing: boolean, area: RefObject<WriteAreaHandle>): CaretPlacement {
  const placementRef = useRef<ClickPlacement | null>(null);
  const lastSelectionRef = useRef<SelectionRange | null>(null);
  const lastScrollRef = useRef(0);

  const placeCaret = useCallback(() => {
    const handle = area.current;
    const textarea = handle?.textarea();
    if (!handle || !textarea) return;
    const layer = handle.render();
    const placement = placementRef.current;
    placementRef.current = null;
    const target = placement && layer ? placementTarget(textarea, layer, placement) : null;
    const selection = target?.selection ?? lastSelectionRef.current ?? caretSelection(textarea.value.length);
    textarea.focus({ preventScroll: true });
    const applied = applySelection(textarea, selection);
    lastSelectionRef.current = applied;
    textarea.scrollTop = target?.scroll ?? lastScrollRef.current;
    const measured = parseFloat(getComputedStyle(textarea).lineHeight);
    const lineHeight = Number.isFinite(measured) ? measured : FALLBACK_LINE_HEIGHT;
    const top = caretTop(textarea, selectionFocus(applied));
    if (top < textarea.scrollTop || top + lineHeight > textarea.scrollTop + textarea.clientHeight) {
      textarea.scrollTop = Math.max(0, top - textarea.clientHeight / 2);
    }
    lastScrollRef.current = textarea.scrollTop;
    if (layer) layer.scrollTop = textarea.scrollTop;
  }, [area]);

  // Two frames after edit mode begins, once the editor and its render layer are laid out.
  useEffect(() => {
    if (!editing) return undefined;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(placeCaret);
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [editing, placeCaret]);

  return {
    recordPlacement: useCallback((placement: ClickPlacement | null) => {
      placementRef.current = placement;
    }, []),
    onSelectionSnapshot: useCallback((selection: SelectionRange) => {
      lastSelectionRef.current = selection;
    }, []),
    onScroll: useCallback((top: number) => {
      lastScrollRef.current = top;
    }, []),
  };
}
