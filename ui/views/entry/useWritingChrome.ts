// The header while editing: hidden as soon as the user types, back when the pointer goes to the
// top, rests at the very bottom below the text, or when Alt is pressed and released alone. The
// page's root element carries the state, which the stylesheet and the native menu bar follow.
import { useEffect } from "react";
import { hideWriteChrome, showWriteChrome } from "../../host/desktopChrome";
import { useLatest } from "../../react/useLatest";
import { useTypingHidesChrome } from "../write/useWriteChrome";

export const BOTTOM_REVEAL_PX = 16;
export const TEXT_BOTTOM_SLACK_PX = 8;
const TOP_SHOW_PX = 56;
const DWELL_MS = 350;

function px(value: string): number {
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : 0;
}

function overText(renderLayer: HTMLElement | null, y: number): boolean {
  if (!renderLayer) return false;
  const top = renderLayer.getBoundingClientRect().top;
  const padBottom = px(getComputedStyle(renderLayer).paddingBottom);
  const textBottom = top + renderLayer.scrollHeight - renderLayer.scrollTop - padBottom;
  return y < textBottom + TEXT_BOTTOM_SLACK_PX;
}

export interface WritingChromeOptions {
  active: boolean;
  menuOpen: boolean;
  dateEditing: boolean;
  renderLayer: () => HTMLElement | null;
}

export function useWritingChrome({ active, menuOpen, dateEditing, renderLayer }: WritingChromeOptions) {
  const live = useLatest({ menuOpen, dateEditing, renderLayer });

  useTypingHidesChrome(active);

  useEffect(() => {
    if (!active) return undefined;
    hideWriteChrome();
    let dwell: number | null = null;
    let last = { x: 0, y: 0 };
    const cancelDwell = () => {
      if (dwell !== null) window.clearTimeout(dwell);
      dwell = null;
    };
    const onInput = () => hideWriteChrome();
    const onPointer = (event: PointerEvent) => {
      last = { x: event.clientX, y: event.clientY };
      const y = event.clientY;
      const fromBottom = window.innerHeight - y;
      if (live().menuOpen || live().dateEditing) {
        cancelDwell();
        showWriteChrome();
      } else if (y < TOP_SHOW_PX) {
        cancelDwell();
        showWriteChrome();
      } else if (fromBottom < BOTTOM_REVEAL_PX) {
        if (event.type === "pointerdown") {
          cancelDwell();
        } else if (dwell === null && !overText(live().renderLayer(), y)) {
          dwell = window.setTimeout(() => {
            dwell = null;
            if (window.innerHeight - last.y < BOTTOM_REVEAL_PX && !overText(live().renderLayer(), last.y)) {
              showWriteChrome();
            }
          }, DWELL_MS);
        }
      } else {
        cancelDwell();
      }
    };
    document.addEventListener("input", onInput);
    document.addEventListener("pointermove", onPointer);
    document.addEventListener("pointerdown", onPointer);
    return () => {
      cancelDwell();
      document.removeEventListener("input", onInput);
      document.removeEventListener("pointermove", onPointer);
      document.removeEventListener("pointerdown", onPointer);
      showWriteChrome();
    };
  }, [active, live]);

  return { hide: hideWriteChrome, show: showWriteChrome };
}
