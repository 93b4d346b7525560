// The chrome that steps aside while the user writes: the root element's `data-write-chrome-hidden`
// fades the headers and the photo drawer, and the desktop chrome mirrors it onto the native menu
// bar. Typing hides it; pressing and releasing Alt alone, pointing at the header, leaving the
// editor or a command that needs the header brings it back.
import { useCallback, useEffect, useMemo } from "react";

export const WRITE_CHROME_ATTRIBUTE = "data-write-chrome-hidden";
export const CHROME_IDLE_MS = 2200;

function hideChrome(): void {
  document.documentElement.setAttribute(WRITE_CHROME_ATTRIBUTE, "");
}

function showChrome(): void {
  document.documentElement.removeAttribute(WRITE_CHROME_ATTRIBUTE);
}

export interface WriteChrome {
  hide(): void;
  show(): void;
}

/** `overlayOpen`: a menu, drawer, offer or date input is open; the idle timer waits for it. */
export function useWriteChrome(overlayOpen: boolean): WriteChrome {
  const hide = useCallback(() => hideChrome(), []);
  const show = useCallback(() => showChrome(), []);

  // Typing anywhere hides; a lone Alt press and release shows.
  useEffect(() => {
    let altArmed = false;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Alt") {
        altArmed = true;
        return;
      }
      altArmed = false;
      if (event.key !== "Escape") hideChrome();
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.key === "Alt" && altArmed) {
        altArmed = false;
        showChrome();
      }
    };
    document.addEventListener("keydown", onKeyDown);
    document.addEventListener("keyup", onKeyUp);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      document.removeEventListener("keyup", onKeyUp);
      showChrome();
    };
  }, []);

  // Left alone with nothing open, the chrome hides after a while; the first sign of the user
  // (a key, a press, an input) cancels that until the next time everything closes.
  useEffect(() => {
    if (overlayOpen) return undefined;
    const timer = window.setTimeout(hideChrome, CHROME_IDLE_MS);
    const cancel = () => {
      window.clearTimeout(timer);
      stopListening();
    };
    const events = ["keydown", "pointerdown", "input"] as const;
    const stopListening = () => events.forEach((name) => document.removeEventListener(name, cancel, true));
    events.forEach((name) => document.addEventListener(name, cancel, true));
    return () => {
      window.clearTimeout(timer);
      stopListening();
    };
  }, [overlayOpen]);

  return useMemo(() => ({ hide, show }), [hide, show]);
}
