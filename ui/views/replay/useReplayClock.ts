// The player's clock: one pending wait at a time, each wake taking every step that is due. What it
// reached is painted once per animation frame, however many keystrokes a frame covers at 16x.
import { useEffect, type MutableRefObject } from "react";
import type { ReplayTimeline } from "../../replay/replayModel";
import { runDue, startClock, type PlaybackSettings, type ReplayFrame } from "./replayPlayer";

export interface ReplayClockOptions {
  timeline: ReplayTimeline | null;
  playing: boolean;
  /** Changes whenever playback goes on from a frame the clock did not reach by itself (a seek). */
  playRun: number;
  /** Read afresh for every wait. */
  settings: () => PlaybackSettings;
  frameRef: MutableRefObject<ReplayFrame | null>;
  show: (timeline: ReplayTimeline, frame: ReplayFrame) => void;
  /** The clock reached the end of what it plays. */
  onStop: () => void;
}

export function useReplayClock({ timeline, playing, playRun, settings, frameRef, show, onStop }: ReplayClockOptions): void {
  useEffect(() => {
    const start = frameRef.current;
    if (!playing || !timeline || !start) return;
    let clock = startClock(timeline, start, performance.now(), settings());
    let wait: ReturnType<typeof setTimeout> | undefined;
    let frameRequest = 0;
    let paintTask: ReturnType<typeof setTimeout> | undefined;
    const paintReached = (): void => {
      paintTask = undefined;
      if (clock.frame !== frameRef.current) show(timeline, clock.frame);
    };
    // The new text is laid out in a task of its own right after a frame went to the compositor,
    // not in the frame's callbacks: that layout, the most of a frame's work for a long entry, then
    // runs while the frame before is composited, and the drawn caret reads the text in place at
    // the next frame.
    const onAnimationFrame = (): void => {
      frameRequest = 0;
      paintTask = setTimeout(paintReached, 0);
    };
    const sleep = (): void => {
      if (clock.dueAt === null) {
        cancelAnimationFrame(frameRequest);
        clearTimeout(paintTask);
        paintReached();
        onStop();
        return;
      }
      wait = setTimeout(wake, Math.max(0, clock.dueAt - performance.now()));
    };
    const wake = (): void => {
      clock = runDue(timeline, clock, performance.now(), settings);
      const painting = frameRequest !== 0 || paintTask !== undefined;
      if (!painting && clock.frame !== frameRef.current) frameRequest = requestAnimationFrame(onAnimationFrame);
      sleep();
    };
    sleep();
    return () => {
      clearTimeout(wait);
      cancelAnimationFrame(frameRequest);
      clearTimeout(paintTask);
    };
  }, [playing, timeline, playRun, settings, frameRef, show, onStop]);
}
