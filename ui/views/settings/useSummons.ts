// A summoned Settings section: scrolled to the top of the page and flashed.
import { useEffect, useRef, type RefObject } from "react";

export const SUMMONED_CLASS = "settings-section--summoned";
const SUMMON_MS = 1500;

export interface SettingsFocus {
  /** A `SettingsSectionId`; an id without a section does nothing. */
  section: string;
  /** When the summons was made, in ms; a new nonce summons again, even the same section. */
  nonce: number;
}

/**
 * Scrolls to and flashes the summoned section once per nonce. A second summons before the flash
 * ends starts it afresh, so the earlier summons' timer never cuts the later one short.
 */
export function useSummons(viewRef: RefObject<HTMLDivElement>, focus: SettingsFocus | null) {
  const handledNonce = useRef<number | null>(null);
  const flash = useRef<{ element: HTMLElement; timer: ReturnType<typeof setTimeout> } | null>(null);

  useEffect(() => {
    if (!focus || focus.nonce === handledNonce.current) return;
    handledNonce.current = focus.nonce;
    const view = viewRef.current;
    const element = document.getElementById(`settings-${focus.section}`);
    if (!view || !element || !view.contains(element)) return;

    if (flash.current) {
      clearTimeout(flash.current.timer);
      flash.current.element.classList.remove(SUMMONED_CLASS);
    }
    const top = element.getBoundingClientRect().top - view.getBoundingClientRect().top + view.scrollTop;
    if (typeof view.scrollTo === "function") view.scrollTo({ top, behavior: "smooth" });
    // Reading the layout between removing and adding the class restarts the flash's animation.
    void element.offsetWidth;
    element.classList.add(SUMMONED_CLASS);
    flash.current = {
      element,
      timer: setTimeout(() => {
        element.classList.remove(SUMMONED_CLASS);
        flash.current = null;
      }, SUMMON_MS),
    };
  }, [focus, viewRef]);

  useEffect(
    () => () => {
      if (flash.current) clearTimeout(flash.current.timer);
      flash.current = null;
    },
    [],
  );
}
