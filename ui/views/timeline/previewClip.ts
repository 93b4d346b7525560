// A card's preview stops at two lines (line clamp) and hides what lies past them. The stylesheet
// leaves the overflow visible: a box that hides its overflow gets a layer of its own in the
// engine, every layer inside the list is moved on each scroll step, and with thousands of cards
// rendered that was half of every frame's work on the page's thread. Only a preview that
// actually runs past its two lines (more text than two lines hold, a word wider than the card)
// hides its overflow, set here once the page is laid out, before it is painted.
import { useLayoutEffect, type RefObject } from "react";

const PREVIEW = ".entry-card__preview:not(.entry-card__preview--empty)";

/** Hides the overflow of every preview under `root` whose text runs past its box. */
function clipOverflowingPreviews(root: ParentNode): void {
  for (const preview of root.querySelectorAll<HTMLElement>(PREVIEW)) {
    if (preview.style.overflow === "hidden") continue;
    if (preview.scrollHeight > preview.clientHeight || preview.scrollWidth > preview.clientWidth) {
      preview.style.overflow = "hidden";
    }
  }
}

/**
 * Keeps the previews of one page of cards clipped as they need: after every commit of the page
 * (its cards and their texts), whenever its size changes (the window's width sets how many lines
 * a preview takes) and when a web font finishes loading (it sets how wide the text is). Each of
 * these comes after layout and before paint, so an overflowing line is never shown.
 */
export function useClippedPreviews(pageRef: RefObject<HTMLElement>): void {
  useLayoutEffect(() => {
    if (pageRef.current) clipOverflowingPreviews(pageRef.current);
  });
  useLayoutEffect(() => {
    const page = pageRef.current;
    if (!page || typeof ResizeObserver === "undefined") return undefined;
    const clip = (): void => clipOverflowingPreviews(page);
    const observer = new ResizeObserver(clip);
    observer.observe(page);
    const fonts = document.fonts as FontFaceSet | undefined;
    fonts?.addEventListener?.("loadingdone", clip);
    return () => {
      observer.disconnect();
      fonts?.removeEventListener?.("loadingdone", clip);
    };
  }, [pageRef]);
}
