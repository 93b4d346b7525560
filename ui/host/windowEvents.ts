// Names of the window events that carry commands and the palette's state between modules that do
// not know each other. They live here, at the bottom, so that the editor and the views can listen
// for them without reaching up to the command catalogue.

/** Host event: a native menu item was chosen; the payload is its menu id. */
export const MENU_EVENT = "nimbrel:menu";
/** Custom event whose detail is a command id, for the open Write or Entry view. */
export const COMMAND_EVENT = "nimbrel:command";
/** Custom event whose detail is true while the command palette is open. */
export const PALETTE_EVENT = "nimbrel:palette";

/**
 * Sends a command id to whichever view on screen understands it; nobody listening loses it.
 * Returns whether a view answered (it prevents the event's default, see `viewCommands.ts`).
 */
export function signalCommand(id: string): boolean {
  return !window.dispatchEvent(new CustomEvent<string>(COMMAND_EVENT, { detail: id, cancelable: true }));
}

/**
 * Calls `handler` with every signalled command id; returns the function that stops listening.
 * It only listens: a view answers its commands through the registry in `viewCommands.ts`.
 */
export function onCommandSignal(handler: (id: string) => void): () => void {
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (typeof detail === "string") handler(detail);
  };
  window.addEventListener(COMMAND_EVENT, listener);
  return () => window.removeEventListener(COMMAND_EVENT, listener);
}

export function broadcastPaletteOpen(open: boolean): void {
  window.dispatchEvent(new CustomEvent<boolean>(PALETTE_EVENT, { detail: open }));
}
