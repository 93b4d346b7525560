// Replay files made playable: the text and caret after any operation, the sessions of one entry
// laid end to end on one timeline, where a sentence first stands in the text, and the waits of
// playback. Pure computation over lines already read.
import { foldedText, foldMarkdown } from "../journal/foldMap";
import type { ReplayEvent } from "../journal/replayRecorder";
import { lowerBound, ReplayBuffer } from "./replayBuffer";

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

// The fold reads Markdown a line at a time and, within a line, from one blank to the next, save for
// the bracketed forms ("[^id]", "[text](target)", "![alt](target)") whose closing marks it looks for
// further on, and the note definitions it skips to the line's end. So where no bracketed form
// reaches into a stretch of the text, the fold of that stretch alone is the fold of the whole
// text there, and a change can only have made the sentence appear within a stretch around it that
// holds as much folded text as the sentence on each side. Folding that stretch spares folding the
// whole body after every keystroke.

const LINE_PREFIX_MARKS = ">#-*+[";

function isBlank(ch: string): boolean {
  return ch === " " || ch === "\t" || ch === "\r";
}

function isDigit(ch: string): boolean {
  return ch >= "0" && ch <= "9";
}

// A point where the fold of the whole text takes a fresh step with nothing pending: the text's
// start, a line start, or a blank that no escape takes and after which no line prefix can begin.
function isStretchStart(text: ReplayBuffer, p: number): boolean {
  if (p <= 0) return true;
  const before = text.charAt(p - 1);
  if (before === "\n") return true;
  if (!isBlank(before) || text.charAt(p - 2) === "\\") return false;
  const ch = text.charAt(p);
  return !LINE_PREFIX_MARKS.includes(ch) && !isDigit(ch);
}

// A point the fold of the whole text reaches without having read past it: the text's end, or a
// blank or line feed not taken by an escape or a line prefix before it.
function isStretchEnd(text: ReplayBuffer, q: number): boolean {
  if (q >= text.length) return true;
  const ch = text.charAt(q);
  if (!isBlank(ch) && ch !== "\n") return false;
  return !"\\>#-*+.".includes(text.charAt(q - 1));
}

const OPEN_SQUARE = 0;
const CLOSE_SQUARE = 1;
const OPEN_ROUND = 2;
const CLOSE_ROUND = 3;

function lastBefore(list: readonly number[], p: number): number {
  const i = lowerBound(list, p) - 1;
  return i >= 0 ? list[i] : -1;
}

function firstAfter(list: readonly number[], x: number): number {
  const i = lowerBound(list, x + 1);
  return i < list.length ? list[i] : -1;
}

// A bracketed form opened at the last `open` mark before `at` whose closing mark (the first `close`
// after it) lies at or after `at`, so that the form may reach across `at`: its two marks, or null.
function formAcross(text: ReplayBuffer, open: number, close: number, at: number): [number, number] | null {
  const opened = lastBefore(text.brackets[open], at);
  if (opened < 0) return null;
  const closed = firstAfter(text.brackets[close], opened);
  return closed >= at ? [opened, closed] : null;
}

// The "[" of a note definition line that began before p (its "[^" the last "[" before p) and may
// still be running at p, or -1.
function definitionInto(text: ReplayBuffer, p: number): number {
  const square = lastBefore(text.brackets[OPEN_SQUARE], p);
  if (square < 0 || text.charAt(square + 1) !== "^" || text.charAt(p - 1) === "\n") return -1;
  for (let i = p - 1; i > square; i--) if (text.charAt(i) === "\n") return -1;
  return square;
}

/**
 * The stretch [p, q) around [from, to), widened until no bracketed form reaches across either end:
 * the fold of such a stretch alone is the whole text's fold there.
 */
function closedStretch(text: ReplayBuffer, from: number, to: number): [number, number] {
  let p = from;
  let q = to;
  for (;;) {
    while (!isStretchStart(text, p)) p--;
    while (!isStretchEnd(text, q)) q++;
    const square = formAcross(text, OPEN_SQUARE, CLOSE_SQUARE, p);
    const round = formAcross(text, OPEN_ROUND, CLOSE_ROUND, p);
    const definition = definitionInto(text, p);
    if (square || round || definition >= 0) {
      p = Math.min(square?.[0] ?? p, round?.[0] ?? p, definition >= 0 ? definition : p);
      continue;
    }
    const squareEnd = formAcross(text, OPEN_SQUARE, CLOSE_SQUARE, q);
    const roundEnd = formAcross(text, OPEN_ROUND, CLOSE_ROUND, q);
    if (squareEnd || roundEnd) {
      q = Math.max(squareEnd?.[1] ?? q, roundEnd?.[1] ?? q) + 1;
      continue;
    }
    return [p, q];
  }
}

function countBelow(map: readonly number[], offset: number): number {
  return lowerBound(map, offset);
}

/**
 * Whether the folded sentence stands in the fold of the text around a change at [start, end) that
 * wrote and took away no bracket.
 */
function appearedNear(text: ReplayBuffer, probe: SentenceProbe, start: number, end: number): boolean {
  const need = probe.folded.length + 1;
  const from = Math.floor(start);
  const to = Math.ceil(end);
  for (let reach = Math.max(need, 32); ; reach *= 2) {
    const [p, q] = closedStretch(text, Math.max(0, from - reach), Math.min(text.length, to + reach));
    const fold = foldMarkdown(text.slice(p, q));
    const left = countBelow(fold.map, from - p);
    const right = fold.map.length - countBelow(fold.map, to - p);
    if ((p === 0 || left >= need) && (q === text.length || right >= need)) return fold.text.includes(probe.folded);
  }
}

function hasBracket(text: string): boolean {
  return /[[\]()]/.test(text);
}

// The index of the first operation after which the text holds the sentence, or -1; `from` is the
// state before operation 0, which does not hold it. Since the text before each operation does not
// hold it either, a literal appearance must overlap what the operation changed.
function firstContaining(session: ReplaySession, probe: SentenceProbe, from: ReplayState, deadline = Infinity): number {
  const reach = probe.sentence.length;
  const text = new ReplayBuffer(from.text);
  for (let k = 0; k < session.ops.length; k++) {
    if (k % 256 === 255 && performance.now() > deadline) return -1;
    const op = session.ops[k];
    if (op.type === "addPhoto") continue;
    const pos = Math.min(op.pos, text.length);
    const removed = op.type === "insert" ? "" : text.slice(pos, pos + op.length);
    const end = op.type === "delete" ? pos : pos + op.text.length;
    text.apply(op);
    if (text.slice(Math.max(0, pos - reach), end + reach).includes(probe.sentence)) return k;
    if (probe.folded === "") continue;
    // A bracket written or taken away can change how the fold reads text far from the change.
    const near = hasBracket(removed) || (op.type !== "delete" && hasBracket(op.text)) ? null : appearedNear(text, probe, pos, end);
    const folded =
      near ?? (text.length >= probe.folded.length && foldedText(text.toString()).includes(probe.folded));
    if (folded) return k;
  }
  return -1;
}

/** `deadline` (a `performance.now()` time) ends a search that has not finished by then, with -1. */
export function firstOpContaining(session: ReplaySession, sentence: string, deadline = Infinity): number {
  if (sentence === "") return -1;
  const probe = sentenceProbe(sentence);
  const start = initialReplayState(session);
  if (textContainsSentence(start.text, probe)) return -1;
  return firstContaining(session, probe, start, deadline);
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
