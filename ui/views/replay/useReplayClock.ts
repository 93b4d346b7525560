// The player's clock: one pending wait at a time, each wake taking every step that is due. What it
// reached is painted once per animation frame, however many keystrokes a frame covers at 16x.
import { useEffect, useLayoutEffect, useRef, type MutableRefObject } from "react";
import type { ReplayTimeline } from "../../replay/replayModel";
import { runDue, startClock, type PlaybackSettings, type ReplayFrame } from "./replayPlayer";

export interface ReplayClockOptions {
  timeline: ReplayTimeline | null;
  playing: boolean;
  /** Changes whenever playback goes on from a frame the clock did not reach by itself (a seek). */
  playRun: number;
  /** Read afresh for every wait. */
  settings: MutableRefObject<PlaybackSettings>;
  frameRef: MutableRefObject<ReplayFrame | null>;
  show: (timeline: ReplayTimeline, frame: ReplayFrame) => void;
  /** The clock reached the end of what it plays. */
  onStop: () => void;
}

export function useReplayClock({ timeline, playing, playRun, settings, frameRef, show, onStop }: ReplayClockOptions): void {
  // Reached by the clock and not painted yet.
  const reached = useRef<ReplayFrame | null>(null);

  // The painter runs on every animation frame the stage is up. It is started in a layout effect,
  // before the drawn caret starts its own loop in a passive one, and each asks for its next frame
  // from its own callback: so in every frame the text is in place before the caret is read from it.
  useLayoutEffect(() => {
    if (!timeline) return;
    const paint = (): void => {
      request = requestAnimationFrame(paint);
      const frame = reached.current;
      if (!frame) return;
      reached.current = null;
      show(timeline, frame);
    };
    let request = requestAnimationFrame(paint);
    return () => cancelAnimationFrame(request);
  }, [timeline, show]);

  useEffect(() => {
    const start = frameRef.current;
    if (!playing || !timeline || !start) return;
    let clock = startClock(timeline, start, performance.now(), settings.current);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const sleep = (): void => {
      if (clock.dueAt === null) {
        // The last frame goes on screen at once, with the controls that stand at the end.
        reached.current = null;
        if (clock.frame !== frameRef.current) show(timeline, clock.frame);
        onStop();
        return;
      }
      timer = setTimeout(wake, Math.max(0, clock.dueAt - performance.now()));
    };
    const wake = (): void => {
      clock = runDue(timeline, clock, performance.now(), () => settings.current);
      if (clock.frame !== frameRef.current) reached.current = clock.frame;
      sleep();
    };
    sleep();
    return () => {
      clearTimeout(timer);
      reached.current = null;
    };
  }, [playing, timeline, playRun, settings, frameRef, show, onStop]);
}
