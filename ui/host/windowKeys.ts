// The interface's one hold on the window's key presses. The App root, the views and the layers
// drawn over them claim keys here while they live instead of each listening on the window, and the
// order in which a press is offered is written down here, once:
//
// 1. Modal claims: a layer that stands over everything else (a dialog). They are asked as the
//    press sets out, before the focused element or anything beneath sees it, the newest first,
//    since a layer opened later lies over an earlier one. A press a modal claim takes goes no
//    further: nothing beneath the layer learns of it, observers included.
// 2. Observers: they watch every press that reaches the window and never take one (the writing
//    chrome, which typing hides).
// 3. Root claims (the App root's chords and keys, which act on every screen), then view claims (the
//    view on screen). They are asked once the focused element has had its say, so a field that
//    keeps its keys to itself keeps them from these too, in the order they came: React mounts a
//    part's children before the part, so an inner claim is asked before the one around it.
//
// The first claim that takes a press ends its round. The window hears a press through at most two
// listeners, both of them this module's: one as the press sets out, held only while a modal claim
// is, and one as it arrives, held only while a root or view claim or an observer is.

/** Answers one key press; returns whether it took the press, which no later claim then sees. */
export type KeyClaim = (event: KeyboardEvent) => boolean;

/** Watches one key press; it never takes it. */
export type KeyObserver = (event: KeyboardEvent) => void;

/** Where a claim stands in the order above; "view" unless said. */
export type KeyLevel = "modal" | "root" | "view";

export interface KeyClaimOptions {
  level?: KeyLevel;
  /** The same as `level: "root"`, from before levels were named. */
  first?: boolean;
}

interface Held {
  claim: KeyClaim;
  level: KeyLevel;
}

// In the order they came.
let held: Held[] = [];
let observers: KeyObserver[] = [];
let hearingSetOut = false;
let hearingArrival = false;

// A claim that goes during the round (its view unmounted by an earlier answer) is not asked.
function offer(round: readonly Held[], event: KeyboardEvent): boolean {
  for (const entry of round) {
    if (held.includes(entry) && entry.claim(event)) return true;
  }
  return false;
}

function onPressSetsOut(event: KeyboardEvent): void {
  const modal = held.filter((entry) => entry.level === "modal").reverse();
  if (offer(modal, event)) event.stopImmediatePropagation();
}

function onPressArrives(event: KeyboardEvent): void {
  for (const observer of [...observers]) {
    if (observers.includes(observer)) observer(event);
  }
  offer([...held.filter((entry) => entry.level === "root"), ...held.filter((entry) => entry.level === "view")], event);
}

// Holds each of the two listeners exactly while something needs it.
function listen(): void {
  const setOut = held.some((entry) => entry.level === "modal");
  const arrival = observers.length > 0 || held.some((entry) => entry.level !== "modal");
  if (setOut !== hearingSetOut) {
    if (setOut) window.addEventListener("keydown", onPressSetsOut, true);
    else window.removeEventListener("keydown", onPressSetsOut, true);
    hearingSetOut = setOut;
  }
  if (arrival !== hearingArrival) {
    if (arrival) window.addEventListener("keydown", onPressArrives);
    else window.removeEventListener("keydown", onPressArrives);
    hearingArrival = arrival;
  }
}

/** Offers every window key press to `claim`, at its level, until the returned function is called. */
export function claimKeys(claim: KeyClaim, options: KeyClaimOptions = {}): () => void {
  const entry: Held = { claim, level: options.level ?? (options.first ? "root" : "view") };
  held = [...held, entry];
  listen();
  return () => {
    if (!held.includes(entry)) return;
    held = held.filter((other) => other !== entry);
    listen();
  };
}

/** Shows `observer` every key press that reaches the window until the returned function is called. */
export function observeKeys(observer: KeyObserver): () => void {
  // A function of its own, so that one observer added twice is two observers.
  const own: KeyObserver = (event) => observer(event);
  observers = [...observers, own];
  listen();
  return () => {
    if (!observers.includes(own)) return;
    observers = observers.filter((other) => other !== own);
    listen();
  };
}
