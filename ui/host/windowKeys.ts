// The interface's one window "keydown" listener. The App root and the views on screen claim keys
// through it while they live, instead of each listening on the window: every press is offered to
// the claims in turn, the root's first and then the views' in the order they came, and the first
// claim that takes the press ends its round. A modal claim (a dialog that must be answered) is the
// only one asked while it is held, the newest such if several are. The listener is on the window
// only while a claim is.

/** Answers one key press; returns whether it took the press, which no later claim then sees. */
export type KeyClaim = (event: KeyboardEvent) => boolean;

export interface KeyClaimOptions {
  /** Asked before the other claims: the App root's chords and keys, which act on every screen. */
  first?: boolean;
  /** Asked alone while it is held: nothing behind a dialog takes a key until it is answered. */
  modal?: boolean;
}

interface Held {
  claim: KeyClaim;
  first: boolean;
  modal: boolean;
}

let held: Held[] = [];

function onKeyDown(event: KeyboardEvent): void {
  const modal = held.filter((entry) => entry.modal).at(-1);
  if (modal) {
    modal.claim(event);
    return;
  }
  // A claim that goes during the round (its view unmounted by an earlier answer) is not asked.
  const round = [...held.filter((entry) => entry.first), ...held.filter((entry) => !entry.first)];
  for (const entry of round) {
    if (held.includes(entry) && entry.claim(event)) return;
  }
}

/** Offers every window key press to `claim` until the returned function is called. */
export function claimKeys(claim: KeyClaim, options: KeyClaimOptions = {}): () => void {
  const entry: Held = { claim, first: options.first ?? false, modal: options.modal ?? false };
  if (held.length === 0) window.addEventListener("keydown", onKeyDown);
  held = [...held, entry];
  return () => {
    if (!held.includes(entry)) return;
    held = held.filter((other) => other !== entry);
    if (held.length === 0) window.removeEventListener("keydown", onKeyDown);
  };
}
