// Replay files made playable: the text and caret after any operation, the sessions of one entry
// laid end to end on one timeline, where a sentence first stands in the text, and the waits of
// playback. Pure computation over lines already read.
import { foldedText } from "../journal/foldMap";
import type { ReplayEvent } from "../journal/replayRecorder";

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

export function replayStateAt(session: ReplaySession, i: number): ReplayState {
  let state = initialReplayState(session);
  const last = Math.min(i, session.ops.length - 1);
  for (let k = 0; k <= last; k++) state = applyReplayOp(state, session.ops[k]);
  return state;
}

/** A sentence to look for in texts, folded once rather than at every look. */
export interface SentenceProbe {
  sentence: string;
  folded: string;
}

export function sentenceProbe(sentence: string): SentenceProbe {
  return { sentence, folded: foldedText(sentence) };
}

/** Whether a text holds the sentence literally, or once both are read as a reader sees them. */
export function textContainsSentence(text: string, probe: SentenceProbe): boolean {
  if (text.includes(probe.sentence)) return true;
  // Folding never lengthens a text, so a text shorter than the folded sentence cannot hold it.
  return probe.folded !== "" && text.length >= probe.folded.length && foldedText(text).includes(probe.folded);
}

// The fold reads Markdown line by line, save for the bracketed forms ("[^id]", "[text](target)",
// "![alt](target)") whose closing marks it looks for further on. So while neither text holds a "[",
// a change can only have made the sentence appear within the lines it touched, widened by whole
// lines until each side holds as much folded text as the sentence itself; folding just that
// window spares folding the whole body after every keystroke.
function appearedNear(text: string, probe: SentenceProbe, changeStart: number, changeEnd: number): boolean {
  const need = probe.folded.length;
  const lineStartOf = (i: number) => (i <= 0 ? 0 : text.lastIndexOf("\n", i - 1) + 1);
  let left = lineStartOf(changeStart);
  let right = text.indexOf("\n", changeEnd);
  if (right < 0) right = text.length;
  for (let gathered = 0; left > 0 && gathered < need; ) {
    const previous = lineStartOf(left - 1);
    gathered += foldedText(text.slice(previous, left - 1)).length;
    left = previous;
  }
  for (let gathered = 0; right < text.length && gathered < need; ) {
    let next = text.indexOf("\n", right + 1);
    if (next < 0) next = text.length;
    gathered += foldedText(text.slice(right + 1, next)).length;
    right = next;
  }
  return foldedText(text.slice(left, right)).includes(probe.folded);
}

// Where in the text after the operation its change lies, as [start, end], and the text it took
// out.
function changeOf(before: ReplayState, op: ReplayOp): { start: number; end: number; removed: string } {
  if (op.type === "addPhoto") return { start: 0, end: 0, removed: "" };
  const pos = Math.min(op.pos, before.text.length);
  const removed = op.type === "insert" ? "" : before.text.slice(pos, pos + op.length);
  return { start: pos, end: op.type === "delete" ? pos : pos + op.text.length, removed };
}

function countBrackets(text: string): number {
  let count = 0;
  for (let at = text.indexOf("["); at >= 0; at = text.indexOf("[", at + 1)) count++;
  return count;
}

// The index of the first operation after which the text holds the sentence, or -1; `from` is the
// state before operation 0, which does not hold it. Since the text before each operation does not
// hold it either, a literal appearance must overlap what the operation changed.
function firstContaining(session: ReplaySession, probe: SentenceProbe, from: ReplayState): number {
  const reach = probe.sentence.length;
  let state = from;
  let brackets = countBrackets(state.text);
  for (let k = 0; k < session.ops.length; k++) {
    const op = session.ops[k];
    if (op.type === "addPhoto") continue;
    const { start, end, removed } = changeOf(state, op);
    state = applyReplayOp(state, op);
    const around = state.text.slice(Math.max(0, start - reach), end + reach);
    if (around.includes(probe.sentence)) return k;
    const bracketsBefore = brackets;
    brackets += (op.type === "delete" ? 0 : countBrackets(op.text)) - countBrackets(removed);
    if (probe.folded === "") continue;
    const folded =
      bracketsBefore === 0 && brackets === 0
        ? appearedNear(state.text, probe, start, end)
        : state.text.length >= probe.folded.length && foldedText(state.text).includes(probe.folded);
    if (folded) return k;
  }
  return -1;
}

export function firstOpContaining(session: ReplaySession, sentence: string): number {
  if (sentence === "") return -1;
  const probe = sentenceProbe(sentence);
  const start = initialReplayState(session);
  if (textContainsSentence(start.text, probe)) return -1;
  return firstContaining(session, probe, start);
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
    const op = firstContaining(session, probe, start);
    if (op >= 0) return { seg, op };
  }
  return null;
}
