// The note peek over the editor: pointer moves over the text field are hit-tested against the
// render layer's note references at most once per animation frame, and a reference whose note
// has text shows that text after the peek's delay. Anything else hides the peek at once.
import { useCallback, useEffect, useMemo, useRef, type PointerEvent, type RefObject } from "react";
import { useNotePeek, type NotePeekState } from "../reading/NotePeek";
import { footnoteHitAt } from "./footnoteHit";

export interface NotePeekHover {
  peek: NotePeekState | null;
  clear(): void;
  onPointerMove(event: PointerEvent<HTMLTextAreaElement>): void;
}

/** `noteText` gives the text of the note an id refers to, or null; it should be stable. */
export function useNotePeekHover(renderRef: RefObject<HTMLElement | null>, noteText: (id: string) => string | null): NotePeekHover {
  const notePeek = useNotePeek();
  const { clear, hover } = notePeek;
  const frame = useRef(0);
  const point = useRef({ x: 0, y: 0 });

  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  const onPointerMove = useCallback(
    (event: PointerEvent<HTMLTextAreaElement>) => {
      point.current = { x: event.clientX, y: event.clientY };
      if (frame.current) return;
      frame.current = requestAnimationFrame(() => {
        frame.current = 0;
        const render = renderRef.current;
        const hit = render ? footnoteHitAt(render, point.current.x, point.current.y) : null;
        const text = hit?.kind === "marker" ? noteText(hit.id) : null;
        if (!hit || !text) {
          clear();
          return;
        }
        hover({ id: hit.id, text, anchor: { left: hit.rect.left, top: hit.rect.top, bottom: hit.rect.bottom } });
      });
    },
    [clear, hover, noteText, renderRef],
  );

  return useMemo(() => ({ peek: notePeek.peek, clear, onPointerMove }), [notePeek.peek, clear, onPointerMove]);
}
