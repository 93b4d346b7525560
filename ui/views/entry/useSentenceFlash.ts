// The flash of a sentence the Entry view was opened for (from the Highlights feed or Reflect):
// found in the rendered text, scrolled to and marked for a moment; reported as handled whether or
// not it was found. Again whenever the reading HTML changes while a sentence is asked for.
import { useEffect, useRef, type RefObject } from "react";
import { useLatest } from "../../react/useLatest";
import { findSentence, flashFound } from "./readingAnchors";

export function useSentenceFlash(
  sentence: string | undefined,
  reading: boolean,
  content: RefObject<HTMLDivElement>,
  html: string,
  onHandled: (() => void) | undefined,
): void {
  const handled = useLatest(onHandled);
  const undoFlash = useRef<(() => void) | null>(null);
  useEffect(() => {
    if (!sentence || !reading) return undefined;
    const frame = requestAnimationFrame(() => {
      const shown = content.current;
      if (!shown) return;
      const found = findSentence(shown, sentence);
      if (found) {
        undoFlash.current?.();
        undoFlash.current = flashFound(found);
      }
      handled()?.();
    });
    return () => cancelAnimationFrame(frame);
  }, [sentence, reading, content, html, handled]);
  useEffect(() => () => undoFlash.current?.(), []);
}
