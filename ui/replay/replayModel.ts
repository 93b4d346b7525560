// Replay files made playable: the text and caret after any operation, the sessions of one entry
// laid end to end on one timeline, where a sentence first stands in the text, and the waits of
// playback. Pure computation over lines already read.
import type { ReplayEvent } from "../journal/replayRecorder";
import { ReplayBuffer } from "./replayBuffer";
import { searchSession, sentenceProbe, textContainsSentence, type SentenceFound } from "./sentenceSearch";

export { sentenceProbe, textContainsSentence, type SentenceProbe } from "./sentenceSearch";

export type ReplayMeta = Extract<ReplayEvent, { type: "meta" }>;
export type ReplayOp = Extract<ReplayEvent, { type: "insert" | "delete" | "replace" | "composition" | "addPhoto" }>;

export interface ReplaySession {
  meta: ReplayMeta;
  ops: ReplayOp[];
}

export interface ReplayState {
  text: string;
  caret: number;
}

export interface LoadedReplay {
  filename: string;
  startedAt: string;
  session: ReplaySession;
}

export type ReplaySegmentKind = "written" | "edited";

export interface ReplaySegment extends LoadedReplay {
  startMs: number;
  durationMs: number;
  kind: ReplaySegmentKind;
}

export interface ReplayTimeline {
  segments: ReplaySegment[];
  totalMs: number;
}

export interface ReplayPosition {
  seg: number;
  /** Index of the last operation applied in the segment; -1 is the segment's start. */
  op: number;
}

export const PAUSE_THRESHOLD_MS = 2000;
export const SHORT_GAP_MS = 200;
export const MIN_SEGMENT_MS = 1000;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isTime(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function isOffset(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value >= 0;
}

// Lines come from a file anyone may have edited: an operation with a missing or mistyped field
// would otherwise write "undefined" into the text or move the caret to NaN, so it is left out.
function asOperation(line: unknown): ReplayOp | null {
  if (!isObject(line) || !isTime(line.t)) return null;
  switch (line.type) {
    case "insert":
      return isOffset(line.pos) && typeof line.text === "string" ? (line as ReplayOp) : null;
    case "delete":
      return isOffset(line.pos) && isOffset(line.length) ? (line as ReplayOp) : null;
    case "replace":
    case "composition":
      return isOffset(line.pos) && isOffset(line.length) && typeof line.text === "string"
        ? (line as ReplayOp)
        : null;
    case "addPhoto":
      return line as ReplayOp;
    default:
      return null;
  }
}

export function parseReplaySession(lines: readonly unknown[]): ReplaySession | null {
  const first = lines[0];
  if (!isObject(first) || first.type !== "meta" || typeof first.initialText !== "string") return null;
  const ops: ReplayOp[] = [];
  for (let i = 1; i < lines.length; i++) {
    const op = asOperation(lines[i]);
    if (op) ops.push(op);
  }
  return { meta: first as ReplayMeta, ops };
}

export function initialReplayState(session: ReplaySession): ReplayState {
  const text = session.meta.initialText;
  return { text, caret: text.length };
}

export function applyReplayOp(state: ReplayState, op: ReplayOp): ReplayState {
  const { text } = state;
  switch (op.type) {
    case "insert": {
      const pos = Math.min(op.pos, text.length);
      return { text: text.slice(0, pos) + op.text + text.slice(pos), caret: pos + op.text.length };
    }
    case "delete": {
      const pos = Math.min(op.pos, text.length);
      return { text: text.slice(0, pos) + text.slice(pos + op.length), caret: pos };
    }
    case "replace":
    case "composition": {
      const pos = Math.min(op.pos, text.length);
      return {
        text: text.slice(0, pos) + op.text + text.slice(pos + op.length),
        caret: pos + op.text.length,
      };
    }
    default:
      return state;
  }
}

// Through the gap buffer: a string rebuilt at every operation made a state deep in a long session
// cost the square of its length.
export function replayStateAt(session: ReplaySession, i: number): ReplayState {
  const last = Math.min(i, session.ops.length - 1);
  if (last < 0) return initialReplayState(session);
  const text = new ReplayBuffer(session.meta.initialText);
  for (let k = 0; k <= last; k++) text.apply(session.ops[k]);
  return { text: text.toString(), caret: text.caret };
}

/**
 * The first operation after which the session's text holds the sentence, with that text; null
 * when the text at the session's start already holds it, when none does, or when the deadline (a
 * `performance.now()` time) passes first.
 */
export function firstStateContaining(session: ReplaySession, sentence: string, deadline = Infinity): SentenceFound | null {
  if (sentence === "") return null;
  const probe = sentenceProbe(sentence);
  const start = session.meta.initialText;
  if (textContainsSentence(start, probe)) return null;
  return searchSession(session.ops, probe, start, deadline);
}

/** `deadline` (a `performance.now()` time) ends a search that has not finished by then, with -1. */
export function firstOpContaining(session: ReplaySession, sentence: string, deadline = Infinity): number {
  return firstStateContaining(session, sentence, deadline)?.op ?? -1;
}

export function replayDelay(
  previous: ReplayOp | null | undefined,
  next: ReplayOp,
  speed: number,
  skipPauses: boolean,
): number {
  let gap = Math.max(0, next.t - (previous ? previous.t : 0));
  if (skipPauses && gap > PAUSE_THRESHOLD_MS) gap = SHORT_GAP_MS;
  return gap / speed;
}

function lastOpTime(session: ReplaySession): number {
  const ops = session.ops;
  return ops.length === 0 ? 0 : ops[ops.length - 1].t;
}

export function buildReplayTimeline(loaded: readonly LoadedReplay[]): ReplayTimeline {
  let start = 0;
  const segments = loaded.map((replay, i): ReplaySegment => {
    const durationMs = Math.max(lastOpTime(replay.session), MIN_SEGMENT_MS);
    const segment: ReplaySegment = {
      ...replay,
      startMs: start,
      durationMs,
      kind: i === 0 ? "written" : "edited",
    };
    start += durationMs;
    return segment;
  });
  return { segments, totalMs: start };
}

export function positionMs(timeline: ReplayTimeline, position: ReplayPosition): number {
  const segment = timeline.segments[position.seg];
  if (!segment) return 0;
  const { startMs: s, durationMs: d } = segment;
  const ops = segment.session.ops;
  if (position.op < 0) return ops.length === 0 ? s + d : s;
  if (position.op >= ops.length - 1) return s + d;
  return s + Math.min(ops[position.op].t, d);
}

export function positionAtMs(timeline: ReplayTimeline, ms: number): ReplayPosition {
  const segments = timeline.segments;
  if (segments.length === 0) return { seg: 0, op: -1 };
  const at = Math.min(Math.max(ms, 0), timeline.totalMs);
  let seg = segments.findIndex((segment) => segment.startMs + segment.durationMs > at);
  if (seg < 0) seg = segments.length - 1;
  const segment = segments[seg];
  const offset = at - segment.startMs;
  const ops = segment.session.ops;
  let op = -1;
  while (op + 1 < ops.length && ops[op + 1].t <= offset) op++;
  return { seg, op };
}

export function stateAtPosition(timeline: ReplayTimeline, position: ReplayPosition): ReplayState {
  const segment = timeline.segments[position.seg];
  if (!segment) return { text: "", caret: 0 };
  if (position.op < 0) return initialReplayState(segment.session);
  return replayStateAt(segment.session, position.op);
}

export function isSegmentEnd(timeline: ReplayTimeline, position: ReplayPosition): boolean {
  const segment = timeline.segments[position.seg];
  return !segment || position.op >= segment.session.ops.length - 1;
}

export function isTimelineEnd(timeline: ReplayTimeline, position: ReplayPosition): boolean {
  return position.seg >= timeline.segments.length - 1 && isSegmentEnd(timeline, position);
}

export function findSentencePosition(timeline: ReplayTimeline, sentence: string): ReplayPosition | null {
  if (sentence === "") return null;
  const probe = sentenceProbe(sentence);
  for (let seg = 0; seg < timeline.segments.length; seg++) {
    const session = timeline.segments[seg].session;
    const start = initialReplayState(session);
    if (textContainsSentence(start.text, probe)) return { seg, op: -1 };
    const found = searchSession(session.ops, probe, start.text);
    if (found) return { seg, op: found.op };
  }
  return null;
}
