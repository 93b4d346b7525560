// The chrome that steps aside while the user writes: the root element's `data-write-chrome-hidden`
// fades the headers and the photo drawer, and the desktop chrome mirrors it onto the native menu
// bar. Typing hides it; pressing and releasing Alt alone, pointing at the header or moving the
// keyboard's focus into it, leaving the editor or a command that needs the header brings it back.
// Keys pressed in a header (or in a dialog over the view) are not typing: they leave it as it is.
import { useEffect } from "react";
import { hideWriteChrome, showWriteChrome } from "../../host/desktopChrome";
import { observeKeys } from "../../host/windowKeys";

export const CHROME_IDLE_MS = 2200;

// The headers of the two writing views.
const WRITING_HEADERS = ".write-view__header, .entry-view__header";

/** Whether a key pressed at `target` is writing rather than working a header or a dialog. */
function keyIsTyping(target: EventTarget | null): boolean {
  return !(target instanceof Element) || !target.closest(`${WRITING_HEADERS}, [aria-modal="true"]`);
}

/** Whether the keyboard has put the focus in a writing header (a click leaves none that shows). */
export function keyboardFocusInHeader(): boolean {
  const focused = document.activeElement;
  return focused instanceof Element && focused.closest(WRITING_HEADERS) !== null && focused.matches(":focus-visible");
}

/**
 * While `active`: any key but Escape hides the chrome, and Alt pressed and released alone (no
 * other key between) brings it back. Leaving shows it, so no other view starts without it.
 */
export function useTypingHidesChrome(active: boolean): void {
  useEffect(() => {
    if (!active) return undefined;
    let altArmed = false;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Alt") {
        altArmed = true;
        return;
      }
      altArmed = false;
      if (event.key !== "Escape" && keyIsTyping(event.target)) hideWriteChrome();
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.key === "Alt" && altArmed) {
        altArmed = false;
        showWriteChrome();
      }
    };
    const stopObserving = observeKeys(onKeyDown);
    document.addEventListener("keyup", onKeyUp);
    return () => {
      stopObserving();
      document.removeEventListener("keyup", onKeyUp);
      showWriteChrome();
    };
  }, [active]);
}

export interface WriteChrome {
  hide(): void;
  show(): void;
}

// The chrome is the document's, so one handle serves every mount.
const WRITE_CHROME: WriteChrome = { hide: hideWriteChrome, show: showWriteChrome };

/** `overlayOpen`: a menu, drawer, offer or date input is open; the idle timer waits for it. */
export function useWriteChrome(overlayOpen: boolean): WriteChrome {
  useTypingHidesChrome(true);

  // Left alone with nothing open, the chrome hides after a while; the first sign of the user
  // (a key, a press, an input) cancels that until the next time everything closes.
  useEffect(() => {
    if (overlayOpen) return undefined;
    const timer = window.setTimeout(() => {
      if (!keyboardFocusInHeader()) hideWriteChrome();
    }, CHROME_IDLE_MS);
    const cancel = () => {
      window.clearTimeout(timer);
      stopListening();
    };
    // Keys come through the key registry; pointer presses and inputs straight from the document.
    const events = ["pointerdown", "input"] as const;
    const stopObserving = observeKeys(cancel);
    const stopListening = () => {
      stopObserving();
      events.forEach((name) => document.removeEventListener(name, cancel, true));
    };
    events.forEach((name) => document.addEventListener(name, cancel, true));
    return () => {
      window.clearTimeout(timer);
      stopListening();
    };
  }, [overlayOpen]);

  return WRITE_CHROME;
}
