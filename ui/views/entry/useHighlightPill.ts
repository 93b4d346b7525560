// The highlight pill of the reading surface: offered over a selection in the text ("Highlight",
// or "Remove highlight" over one), or at the pointer when a highlight is right-clicked; any press
// elsewhere closes it, and a click on it changes the entry's file.
import { useCallback, useEffect, useState, type MouseEvent, type RefObject } from "react";
import { highlightAround } from "../../journal/highlights";
import { contextAtPoint, locateContext } from "../../journal/pageContext";
import type { HighlightPill } from "./entryTypes";
import { applyPillEdit, pillForSelection } from "./readingAnchors";
import type { EntryDocument } from "./useEntryDocument";

export interface HighlightPillControl {
  pill: HighlightPill | null;
  close: () => void;
  onContextMenu: (event: MouseEvent<HTMLDivElement>) => void;
  apply: (target: HighlightPill) => Promise<void>;
}

export function useHighlightPill(
  active: boolean,
  content: RefObject<HTMLDivElement>,
  entry: Pick<EntryDocument, "newest" | "patchBody">,
): HighlightPillControl {
  const [pill, setPill] = useState<HighlightPill | null>(null);
  const { newest, patchBody } = entry;

  useEffect(() => {
    if (!active) return undefined;
    let frame = 0;
    const onPointerUp = (event: PointerEvent) => {
      if (event.button === 2) return;
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        const shown = content.current;
        if (!shown) return;
        const next = pillForSelection(shown, newest().body, window.getSelection());
        if (next) setPill(next);
      });
    };
    const onPointerDown = () => setPill(null);
    document.addEventListener("pointerup", onPointerUp);
    document.addEventListener("pointerdown", onPointerDown);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("pointerup", onPointerUp);
      document.removeEventListener("pointerdown", onPointerDown);
    };
  }, [active, content, newest]);

  const onContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    const shown = content.current;
    if (!shown || !(event.target as Element).closest("mark")) return;
    const context = contextAtPoint(shown, event.clientX, event.clientY);
    const body = newest().body;
    const offset = context ? locateContext(body, context) : null;
    if (offset === null || !highlightAround(body, offset, offset)) return;
    event.preventDefault();
    window.getSelection()?.removeAllRanges();
    setPill({ x: event.clientX, y: event.clientY, mode: "remove", a: offset, b: offset });
  };

  const apply = async (target: HighlightPill) => {
    setPill(null);
    window.getSelection()?.removeAllRanges();
    try {
      await patchBody((body) => applyPillEdit(body, target));
    } catch (error) {
      console.error("Failed to save highlight:", error);
    }
  };

  const close = useCallback(() => setPill(null), []);
  return { pill, close, onContextMenu, apply };
}
