import { useCallback, useEffect, useRef, useState, type CSSProperties } from "react";
import { createPortal } from "react-dom";
import { noteDateLabel } from "./noteRendering";

export interface NotePeekState {
  id: string;
  text: string;
  anchor: { left: number; top: number; bottom: number };
}

export const PEEK_DELAY_MS = 350;

const PEEK_WIDTH = 340;
const ROOM_ABOVE = 96;
const GAP = 8;

// A note's text in a tooltip once the pointer has rested on its reference. Moving on to another
// reference leaves the peek on screen until the new one is due, so it does not flicker between.
export function useNotePeek() {
  const [peek, setPeek] = useState<NotePeekState | null>(null);
  const shownId = useRef<string | null>(null);
  const pendingId = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelPending = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    pendingId.current = null;
  }, []);

  const clear = useCallback(() => {
    cancelPending();
    shownId.current = null;
    setPeek(null);
  }, [cancelPending]);

  const hover = useCallback(
    (state: NotePeekState | null) => {
      if (!state) {
        clear();
        return;
      }
      if (shownId.current === state.id || pendingId.current === state.id) return;
      cancelPending();
      pendingId.current = state.id;
      timer.current = setTimeout(() => {
        timer.current = null;
        pendingId.current = null;
        shownId.current = state.id;
        setPeek(state);
      }, PEEK_DELAY_MS);
    },
    [cancelPending, clear],
  );

  useEffect(() => cancelPending, [cancelPending]);

  return { peek, hover, clear };
}

function placement(anchor: NotePeekState["anchor"]): CSSProperties {
  const left = Math.min(anchor.left, window.innerWidth - PEEK_WIDTH);
  if (anchor.top > ROOM_ABOVE) {
    return { position: "fixed", left, bottom: window.innerHeight - anchor.top + GAP };
  }
  return { position: "fixed", left, top: anchor.bottom + GAP };
}

export function NotePeek({ peek }: { peek: NotePeekState | null }) {
  if (!peek) return null;
  const label = noteDateLabel(peek.id);
  return createPortal(
    <div className="note-peek" role="tooltip" style={placement(peek.anchor)}>
      {label && <span className="note-peek__date">{label}</span>}
      {peek.text}
    </div>,
    document.body,
  );
}
