// The player's clock and its moves between scenes, over a timeline of an entry's sessions: what
// the next wait is and what follows it, and where the session controls lead. The view holds the
// state; everything here is a function of it.
import {
  applyReplayOp,
  initialReplayState,
  isSegmentEnd,
  isTimelineEnd,
  replayDelay,
  stateAtPosition,
  type ReplayOp,
  type ReplayPosition,
  type ReplaySegment,
  type ReplayState,
  type ReplayTimeline,
} from "../../replay/replayModel";
import { commonPrefix, commonSuffix } from "./textEnds";

export const REPLAY_CARET_MARGIN_PX = 192;
export const PLAY_THROUGH_PAUSE_MS = 900;
export const REPLAY_SPEEDS = [1, 4, 16] as const;
export type ReplaySpeed = (typeof REPLAY_SPEEDS)[number];
export const DEFAULT_REPLAY_SPEED: ReplaySpeed = 4;

export interface PlaybackSettings {
  speed: number;
  skipPauses: boolean;
  playThrough: boolean;
}

/** The next move of playback and how long to wait for it; null when playback stops here. */
export type ReplayStep =
  | { kind: "op"; delayMs: number }
  | { kind: "next-session"; delayMs: number };

export interface ReplayFrame {
  position: ReplayPosition;
  state: ReplayState;
}

export const TIMELINE_START: ReplayPosition = { seg: 0, op: -1 };

export function nextStep(
  timeline: ReplayTimeline,
  position: ReplayPosition,
  settings: PlaybackSettings,
): ReplayStep | null {
  const segment = timeline.segments[position.seg];
  if (!segment) return null;
  const ops = segment.session.ops;
  const next = ops[position.op + 1];
  if (next) {
    const previous = position.op >= 0 ? ops[position.op] : null;
    return { kind: "op", delayMs: replayDelay(previous, next, settings.speed, settings.skipPauses) };
  }
  if (position.seg < timeline.segments.length - 1 && settings.playThrough) {
    return { kind: "next-session", delayMs: PLAY_THROUGH_PAUSE_MS };
  }
  return null;
}

/**
 * What the shown frame becomes once a wait is over; null when playback stops instead. The next
 * operation is applied to the state on screen, never recomputed from the session's start.
 */
export function advance(timeline: ReplayTimeline, frame: ReplayFrame, playThrough: boolean): ReplayFrame | null {
  const { seg, op } = frame.position;
  const segment = timeline.segments[seg];
  if (!segment) return null;
  const next = segment.session.ops[op + 1];
  if (next) return { position: { seg, op: op + 1 }, state: applyReplayOp(frame.state, next) };
  const following = timeline.segments[seg + 1];
  if (!following || !playThrough) return null;
  return { position: { seg: seg + 1, op: -1 }, state: initialReplayState(following.session) };
}

/** Where the clock stands: the frame on screen and when the next step is due (null: playback stops there). */
export interface ClockState {
  frame: ReplayFrame;
  dueAt: number | null;
}

export function startClock(timeline: ReplayTimeline, frame: ReplayFrame, now: number, settings: PlaybackSettings): ClockState {
  const step = nextStep(timeline, frame.position, settings);
  return { frame, dueAt: step ? now + step.delayMs : null };
}

/**
 * Takes every step that is due by `now`, one operation at a time. Each wait is counted from the
 * moment the step before it was due, not from when a late timer woke, so a slow paint (a long
 * text on a slow machine) makes the player show several keystrokes at once instead of playing
 * slower than the chosen speed. The settings are read afresh for every wait.
 */
export function runDue(
  timeline: ReplayTimeline,
  clock: ClockState,
  now: number,
  settings: () => PlaybackSettings,
): ClockState {
  let { frame, dueAt } = clock;
  while (dueAt !== null && dueAt <= now) {
    const next = advance(timeline, frame, settings().playThrough);
    if (!next) return { frame, dueAt: null };
    frame = next;
    const step = nextStep(timeline, frame.position, settings());
    dueAt = step ? dueAt + step.delayMs : null;
  }
  return { frame, dueAt };
}

export function frameAt(timeline: ReplayTimeline, position: ReplayPosition): ReplayFrame {
  return { position, state: stateAtPosition(timeline, position) };
}

export function sessionStart(seg: number): ReplayPosition {
  return { seg, op: -1 };
}

/** "Previous session": back to the start of this session, or from its start to the one before. */
export function previousSessionTarget(position: ReplayPosition): ReplayPosition {
  if (position.op >= 0) return sessionStart(position.seg);
  return sessionStart(Math.max(0, position.seg - 1));
}

export function nextSessionTarget(timeline: ReplayTimeline, position: ReplayPosition): ReplayPosition {
  return sessionStart(Math.min(timeline.segments.length - 1, position.seg + 1));
}

/** What Play does when pressed while stopped: start over, move on to the next session, or go on. */
export function playTarget(timeline: ReplayTimeline, position: ReplayPosition): ReplayPosition {
  if (isTimelineEnd(timeline, position)) return TIMELINE_START;
  if (isSegmentEnd(timeline, position)) return nextSessionTarget(timeline, position);
  return position;
}

export function segmentAtStart(position: ReplayPosition): boolean {
  return position.seg === 0 && position.op < 0;
}

/**
 * A recording can fall short of the entry as saved: a damaged line dropped from its file, a change
 * made while recording was off, a session whose last write failed. Playback would then end on a
 * text the user never saved. The difference is closed with one last operation on the final
 * session, at its last moment, so the film always ends exactly on the saved text.
 */
export function endingOnSavedText(timeline: ReplayTimeline, savedText: string): ReplayTimeline {
  const lastIndex = timeline.segments.length - 1;
  const last = timeline.segments[lastIndex];
  if (!last) return timeline;
  const finalText = stateAtPosition(timeline, { seg: lastIndex, op: last.session.ops.length - 1 }).text;
  if (finalText === savedText) return timeline;
  const prefix = commonPrefix(finalText, savedText);
  const suffix = commonSuffix(finalText, savedText, prefix);
  const ops = last.session.ops;
  const closing: ReplayOp = {
    type: "replace",
    t: ops.length === 0 ? 0 : ops[ops.length - 1].t,
    pos: prefix,
    length: finalText.length - prefix - suffix,
    text: savedText.slice(prefix, savedText.length - suffix),
  };
  const segment: ReplaySegment = { ...last, session: { ...last.session, ops: [...ops, closing] } };
  return { ...timeline, segments: [...timeline.segments.slice(0, lastIndex), segment] };
}
