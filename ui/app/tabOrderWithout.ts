// Keeps the Tab key out of a part of the page that is laid out but not shown. `inert` would do it,
// but it is inherited: setting and lifting it restyles every element inside, which for a list of
// thousands of cards cost more than the rest of the way back. This steps over the part instead,
// only where the key's own move would have gone into it.
import { useEffect, type RefObject } from "react";

const TABBABLE = [
  "a[href]",
  "button:not([disabled])",
  'input:not([disabled]):not([type="hidden"])',
  "select:not([disabled])",
  "textarea:not([disabled])",
  "summary",
  '[contenteditable="true"]',
  '[tabindex]:not([tabindex="-1"])',
].join(",");

function reachable(element: HTMLElement): boolean {
  return element.tabIndex >= 0 && element.getClientRects().length > 0 && !element.closest("[inert]");
}

/**
 * Where Tab (or Shift+Tab, `backwards`) from `from` goes with `skipped` left out, or null where the
 * key's own move (round the ends of the page too) would not enter it.
 */
export function tabTargetAround(skipped: Element, from: Element | null, backwards: boolean): HTMLElement | null {
  const start = from && from !== document.body ? from : null;
  const listed = [...document.querySelectorAll<HTMLElement>(TABBABLE)].filter((element) => element !== start);
  const order = backwards ? listed.reverse() : listed;
  const follows = (a: Node, b: Node) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  const ahead = start ? order.findIndex((element) => (backwards ? follows(element, start) : follows(start, element))) : 0;
  // In the order the key moves through them, from the one after `from`, round the ends.
  const moves = ahead < 0 ? order : [...order.slice(ahead), ...order.slice(0, ahead)];
  const natural = moves.find(reachable);
  if (!natural || !skipped.contains(natural)) return null;
  return moves.find((element) => !skipped.contains(element) && reachable(element)) ?? null;
}

/** While `active`, Tab and Shift+Tab step over the element of `ref`. */
export function useTabOrderWithout(ref: RefObject<HTMLElement>, active: boolean): void {
  useEffect(() => {
    if (!active) return undefined;
    // On the way up, after the focused element's own handlers: a key they used is left alone.
    const onKeyDown = (event: KeyboardEvent) => {
      const skipped = ref.current;
      // With Shift held the engine may name the key "Unidentified" (the platform's left tab); its
      // code is still Tab.
      const tab = event.key === "Tab" || event.code === "Tab";
      if (!tab || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey || !skipped) return;
      const target = tabTargetAround(skipped, document.activeElement, event.shiftKey);
      if (!target) return;
      event.preventDefault();
      target.focus();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [ref, active]);
}
