// The header while editing: hidden as soon as the user types, back when the pointer goes to the
// top, rests at the very bottom below the text, or when Alt is pressed and released alone. The
// page's root element carries the state, which the stylesheet and the native menu bar follow.
import { useEffect, useRef } from "react";

export const WRITE_CHROME_ATTRIBUTE = "data-write-chrome-hidden";
export const BOTTOM_REVEAL_PX = 16;
export const TEXT_BOTTOM_SLACK_PX = 8;
const TOP_SHOW_PX = 56;
const DWELL_MS = 350;

export function hideWriteChrome(): void {
  document.documentElement.setAttribute(WRITE_CHROME_ATTRIBUTE, "");
}

export function showWriteChrome(): void {
  document.documentElement.removeAttribute(WRITE_CHROME_ATTRIBUTE);
}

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
  const live = useRef({ menuOpen, dateEditing, renderLayer });
  useEffect(() => {
    live.current = { menuOpen, dateEditing, renderLayer };
  });

  useEffect(() => {
    if (!active) return undefined;
    hideWriteChrome();
    let altArmed = false;
    let dwell: number | null = null;
    let last = { x: 0, y: 0 };
    const cancelDwell = () => {
      if (dwell !== null) window.clearTimeout(dwell);
      dwell = null;
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Alt") {
        altArmed = true;
        return;
      }
      altArmed = false;
      if (event.key !== "Escape") hideWriteChrome();
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.key === "Alt" && altArmed) {
        altArmed = false;
        showWriteChrome();
      }
    };
    const onInput = () => hideWriteChrome();
    const onPointer = (event: PointerEvent) => {
      last = { x: event.clientX, y: event.clientY };
      const y = event.clientY;
      const fromBottom = window.innerHeight - y;
      if (live.current.menuOpen || live.current.dateEditing) {
        cancelDwell();
        showWriteChrome();
      } else if (y < TOP_SHOW_PX) {
        cancelDwell();
        showWriteChrome();
      } else if (fromBottom < BOTTOM_REVEAL_PX) {
        if (event.type === "pointerdown") {
          cancelDwell();
        } else if (dwell === null && !overText(live.current.renderLayer(), y)) {
          dwell = window.setTimeout(() => {
            dwell = null;
            if (window.innerHeight - last.y < BOTTOM_REVEAL_PX && !overText(live.current.renderLayer(), last.y)) {
              showWriteChrome();
            }
          }, DWELL_MS);
        }
      } else {
        cancelDwell();
      }
    };
    document.addEventListener("keydown", onKeyDown);
    document.addEventListener("keyup", onKeyUp);
    document.addEventListener("input", onInput);
    document.addEventListener("pointermove", onPointer);
    document.addEventListener("pointerdown", onPointer);
    return () => {
      cancelDwell();
      document.removeEventListener("keydown", onKeyDown);
      document.removeEventListener("keyup", onKeyUp);
      document.removeEventListener("input", onInput);
      document.removeEventListener("pointermove", onPointer);
      document.removeEventListener("pointerdown", onPointer);
      showWriteChrome();
    };
  }, [active]);

  return { hide: hideWriteChrome, show: showWriteChrome };
}
