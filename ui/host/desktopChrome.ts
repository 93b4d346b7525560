// Hides the window's native menu bar while the user writes (the writing views mark the page's root
// element) or reads with the reading view's top bar tucked away. Only changes reach the host, one
// call at a time, in the order they happened.
import { invoke } from "./bridge";

// The writing views set this on the page's root element while their chrome steps aside; the
// stylesheet fades the headers by it, and the native menu bar follows it.
export const WRITE_CHROME_ATTRIBUTE = "data-write-chrome-hidden";

// Called at every keydown and input while writing: once hidden, setting the attribute again
// would only queue a mutation record, and the menu bar's observer would wake, at every keystroke.
export function hideWriteChrome(): void {
  const root = document.documentElement;
  if (!root.hasAttribute(WRITE_CHROME_ATTRIBUTE)) root.setAttribute(WRITE_CHROME_ATTRIBUTE, "");
}

export function showWriteChrome(): void {
  document.documentElement.removeAttribute(WRITE_CHROME_ATTRIBUTE);
}

let writeChromeHidden = false;
let readerChromeHidden = false;
let lastMenuHidden: boolean | null = null;
let menuCallChain: Promise<void> = Promise.resolve();
let rootObserver: MutationObserver | null = null;

export function installDesktopChrome(): void {
  if (rootObserver) return;
  const root = document.documentElement;
  rootObserver = new MutationObserver(() => {
    writeChromeHidden = root.hasAttribute(WRITE_CHROME_ATTRIBUTE);
    syncMenuBar();
  });
  rootObserver.observe(root, { attributes: true, attributeFilter: [WRITE_CHROME_ATTRIBUTE] });
}

export function setReaderChromeHidden(hidden: boolean): void {
  readerChromeHidden = hidden;
  syncMenuBar();
}

export function syncMenuBar(): void {
  const hidden = writeChromeHidden || readerChromeHidden;
  if (hidden === lastMenuHidden) return;
  // Recorded before the call: a failed call is not retried until the wanted state changes again.
  lastMenuHidden = hidden;
  menuCallChain = menuCallChain
    .then(() => invoke("set_menu_hidden", { hidden }))
    .then(
      () => undefined,
      () => undefined,
    );
}
