// The reading top bar: shown when reading starts, hidden a moment later, tucked away while the
// pointer is down in the text and brought back by resting the pointer near the top. It stays in
// view while the keyboard's focus is in it or its menu is open, so nothing the keyboard reaches is
// invisible. Its state is mirrored onto the native menu bar.
import { useCallback, useEffect, useRef, useState, type FocusEvent } from "react";
import { setReaderChromeHidden } from "../../host/desktopChrome";
import { useLatest } from "../../react/useLatest";

export const REVEAL_DWELL_MS = 350;
export const TOP_REVEAL_PX = 28;
export const TOPBAR_HIDE_PX = 56;
export const START_HIDE_MS = 2200;
export const SCROLLING_MS = 700;

function overTextOrPlate(x: number, y: number): boolean {
  const element = document.elementFromPoint(x, y);
  if (!element) return false;
  if (element.closest(".entry-view__plate")) return true;
  const content = element.closest(".entry-view__content");
  return !!content && content !== element;
}

export interface ReadingChromeOptions {
  /** Reading mode with a loaded entry. */
  active: boolean;
  dateEditing: boolean;
  menuOpen: boolean;
  closeMenu: () => void;
  /** Called on every body scroll (the pill and the note peek go). */
  onScrolled: () => void;
}

// Focus the keyboard brought (a pointer's press on a button leaves none that shows): the bar
// keeps a mouse user's pointer rules even after a click on its buttons.
function keyboardFocusIn(bar: HTMLElement | null): boolean {
  const focused = document.activeElement;
  return !!bar && focused instanceof HTMLElement && bar.contains(focused) && focused.matches(":focus-visible");
}

export function useReadingChrome({ active, dateEditing, menuOpen, closeMenu, onScrolled }: ReadingChromeOptions) {
  const [hidden, setHidden] = useState(false);
  const topbarRef = useRef<HTMLDivElement>(null);
  const [focusInBar, setFocusInBar] = useState(false);
  const [scrolling, setScrolling] = useState(false);
  const startTimer = useRef<number | null>(null);
  const dwellTimer = useRef<number | null>(null);
  const scrollTimer = useRef<number | null>(null);
  const lastPointer = useRef<{ x: number; y: number } | null>(null);
  const live = useLatest({ dateEditing, menuOpen, closeMenu, onScrolled });

  const cancel = (timer: { current: number | null }) => {
    if (timer.current !== null) window.clearTimeout(timer.current);
    timer.current = null;
  };

  // Start: when reading begins, and each time the date editor opens or closes while reading, the
  // top bar shows (taken in while rendering, so it never paints hidden first) and the timers start
  // again.
  const startKey = `${active}|${dateEditing}`;
  const [seenStart, setSeenStart] = useState(startKey);
  if (seenStart !== startKey) {
    setSeenStart(startKey);
    if (active) setHidden(false);
  }
  useEffect(() => {
    if (!active) return undefined;
    cancel(dwellTimer);
    cancel(startTimer);
    live().closeMenu();
    if (!dateEditing) {
      startTimer.current = window.setTimeout(() => {
        startTimer.current = null;
        setHidden(true);
      }, START_HIDE_MS);
    }
    return () => {
      cancel(startTimer);
      cancel(dwellTimer);
    };
  }, [active, dateEditing, live]);

  useEffect(() => {
    if (!active) return undefined;
    const onPointer = (event: PointerEvent) => {
      const y = event.clientY;
      lastPointer.current = { x: event.clientX, y };
      cancel(startTimer);
      if (live().menuOpen || live().dateEditing) {
        cancel(dwellTimer);
        setHidden(false);
      } else if (y < TOP_REVEAL_PX) {
        if (event.type === "pointerdown") {
          cancel(dwellTimer);
        } else if (dwellTimer.current === null && !overTextOrPlate(event.clientX, y)) {
          dwellTimer.current = window.setTimeout(() => {
            dwellTimer.current = null;
            const last = lastPointer.current;
            if (last && last.y < TOP_REVEAL_PX && !overTextOrPlate(last.x, last.y)) setHidden(false);
          }, REVEAL_DWELL_MS);
        }
      } else {
        cancel(dwellTimer);
        if (y >= TOPBAR_HIDE_PX) setHidden(true);
      }
    };
    document.addEventListener("pointermove", onPointer);
    document.addEventListener("pointerdown", onPointer);
    return () => {
      document.removeEventListener("pointermove", onPointer);
      document.removeEventListener("pointerdown", onPointer);
    };
  }, [active, live]);

  // A menu item that closes the menu takes the focus with it without a blur: look again.
  useEffect(() => {
    setFocusInBar(keyboardFocusIn(topbarRef.current));
  }, [menuOpen, active]);

  const onTopbarFocus = useCallback(() => setFocusInBar(keyboardFocusIn(topbarRef.current)), []);
  const onTopbarBlur = useCallback((event: FocusEvent<HTMLElement>) => {
    const next = event.relatedTarget;
    if (!(next instanceof Node) || !event.currentTarget.contains(next)) setFocusInBar(false);
  }, []);

  const topbarHidden = active && hidden && !focusInBar && !menuOpen;

  useEffect(() => {
    if (!active) return undefined;
    setReaderChromeHidden(topbarHidden);
    return undefined;
  }, [active, topbarHidden]);

  useEffect(() => {
    if (!active) return undefined;
    return () => setReaderChromeHidden(false);
  }, [active]);

  useEffect(
    () => () => {
      cancel(scrollTimer);
    },
    [],
  );

  const onBodyScroll = useCallback(() => {
    if (!live().dateEditing) setHidden(true);
    live().onScrolled();
    setScrolling(true);
    cancel(scrollTimer);
    scrollTimer.current = window.setTimeout(() => {
      scrollTimer.current = null;
      setScrolling(false);
    }, SCROLLING_MS);
  }, [live]);

  const show = useCallback(() => setHidden(false), []);

  return { topbarHidden, scrolling, onBodyScroll, show, topbarRef, onTopbarFocus, onTopbarBlur };
}
