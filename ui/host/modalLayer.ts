// A layer over the page that must be answered before anything else: while it is held the rest of
// the page is inert (no focus, no click), window keys go to the layer alone, and Tab and Shift+Tab
// cycle its own controls. When it goes, whoever waits for it (the editor of the view beneath)
// takes the focus back.
import { claimKeys } from "./windowKeys";

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])';

const closedListeners = new Set<() => void>();

function controlsOf(layer: HTMLElement): HTMLElement[] {
  return [...layer.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

// Everything beside the layer's branch, from the layer up to the body, goes inert; what was
// inert already is left as it is and stays so afterwards.
function makeRestInert(layer: HTMLElement): HTMLElement[] {
  const made: HTMLElement[] = [];
  for (let node: HTMLElement = layer; node.parentElement && node !== document.body; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling === node || !(sibling instanceof HTMLElement) || sibling.hasAttribute("inert")) continue;
      sibling.setAttribute("inert", "");
      made.push(sibling);
    }
  }
  return made;
}

function onLayerKey(layer: HTMLElement, event: KeyboardEvent): boolean {
  const controls = controlsOf(layer);
  const focused = document.activeElement;
  const at = controls.findIndex((control) => control === focused);
  if (event.key === "Tab" && !event.ctrlKey && !event.altKey && !event.metaKey) {
    event.preventDefault();
    if (controls.length === 0) return true;
    const step = event.shiftKey ? -1 : 1;
    const next = at === -1 ? (event.shiftKey ? controls.length - 1 : 0) : (at + step + controls.length) % controls.length;
    // Moved by the keyboard, so it shows as keyboard focus does (the option is newer than the
    // library's typings).
    controls[next].focus({ focusVisible: true } as FocusOptions);
    return true;
  }
  // A key pressed outside the layer (the focus on the page's body) does nothing there either.
  if (!(event.target instanceof Node) || !layer.contains(event.target)) event.preventDefault();
  return true;
}

/**
 * Holds the page for `layer` until the returned function is called: focuses its first control
 * and makes everything else inert and deaf to window keys.
 */
export function holdModal(layer: HTMLElement): () => void {
  const inert = makeRestInert(layer);
  const releaseKeys = claimKeys((event) => onLayerKey(layer, event), { level: "modal" });
  if (!layer.contains(document.activeElement)) controlsOf(layer)[0]?.focus();
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    releaseKeys();
    for (const element of inert) element.removeAttribute("inert");
    for (const listener of [...closedListeners]) listener();
  };
}

/** Calls `listener` each time a held layer goes, until the returned function is called. */
export function onModalClosed(listener: () => void): () => void {
  closedListeners.add(listener);
  return () => {
    closedListeners.delete(listener);
  };
}
