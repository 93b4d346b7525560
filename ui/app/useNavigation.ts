// The App root's navigation: the state `navigate` steps, readable at once by the listeners and
// slow operations that act on it later, the history entries pushed for view changes and the
// window's history steps taken back into it.
import { useCallback, useEffect, useRef, useState } from "react";
import type { AppPhase } from "./phase";
import { useLatest } from "../react/useLatest";
import { initialNavigation, navigate, type NavigationEvent, type NavigationState, type View } from "./navigation";

export interface HistoryState {
  view: View;
}

export interface Navigation {
  state: NavigationState;
  /** The state as of the last event, also between an event and the render it asks for. */
  current: () => NavigationState;
  dispatch: (event: NavigationEvent) => void;
}

export function useNavigation(phase: AppPhase, reflectionHeld: () => boolean): Navigation {
  const [state, setState] = useState(initialNavigation);
  const latest = useRef(state);
  const fromHistory = useRef(false);

  const dispatch = useCallback((event: NavigationEvent) => {
    const next = navigate(latest.current, event);
    if (next === latest.current) return;
    latest.current = next;
    setState(next);
  }, []);
  const current = useCallback(() => latest.current, []);

  const { view } = state;
  const lastPushed = useRef<View | null>(null);
  useEffect(() => {
    if (phase !== "ready") {
      lastPushed.current = null;
      return;
    }
    dispatch({ type: "ready" });
    if (fromHistory.current) {
      fromHistory.current = false;
      lastPushed.current = view;
      return;
    }
    if (lastPushed.current === view) return;
    lastPushed.current = view;
    window.history.pushState({ view } satisfies HistoryState, "");
  }, [phase, view, dispatch]);

  const phaseRef = useLatest(phase);
  useEffect(() => {
    const onPopState = (event: PopStateEvent) => {
      const wanted = (event.state as Partial<HistoryState> | null)?.view;
      if (phaseRef() !== "ready" || typeof wanted !== "string") return;
      const before = latest.current;
      dispatch({ type: "history", view: wanted as View, reflectionHeld: reflectionHeld() });
      if (latest.current.view !== before.view) fromHistory.current = true;
    };
    window.addEventListener("popstate", onPopState);
    return () => window.removeEventListener("popstate", onPopState);
  }, [dispatch, phaseRef, reflectionHeld]);

  return { state, current, dispatch };
}
