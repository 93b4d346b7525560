// The draft of a new entry, held by the App root outside its render state: the Write view reports
// every keystroke here and only the Write view's host subscribes, so typing re-renders the Write
// view and nothing else. The root reads the draft at the moment it acts (Done, Escape, commands).
import { useState } from "react";
import { freshDraftState, type DraftState } from "../journal/draftState";

export interface DraftStore {
  get: () => DraftState;
  /** Replaces the draft; `begin` installs a new one, optionally starting with text. */
  update: (change: (state: DraftState) => DraftState) => void;
  begin: (body?: string) => void;
  subscribe: (listener: () => void) => () => void;
}

export function createDraftStore(): DraftStore {
  let state = freshDraftState();
  const listeners = new Set<() => void>();
  const update = (change: (state: DraftState) => DraftState) => {
    const next = change(state);
    if (next === state) return;
    state = next;
    listeners.forEach((listener) => listener());
  };
  return {
    get: () => state,
    update,
    begin: (body = "") => update(() => freshDraftState(body)),
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function useDraftStore(): DraftStore {
  const [store] = useState(createDraftStore);
  return store;
}
