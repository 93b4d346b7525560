// How one sentence came to be typed: out of a recorded session, the frames of the sentence's own
// stretch of text from its first keystroke to the moment it first stood complete, and a shortened
// form of them that plays in a few seconds.
import { containsFolded, type TextSpan } from "../journal/foldMap";
import { listReplayFiles, readReplayFile, replayFileSize, type EntryFileRef } from "../journal/replayFiles";
import type { DirHandle } from "../host/storage";
import { foundRange } from "./sentenceSearch";
import { firstStateContaining, parseReplaySession, type ReplayOp, type ReplaySession } from "./replayModel";

export interface TypingFrame {
  text: string;
  caret: number;
  t: number;
}

export interface TypingScript {
  frames: TypingFrame[];
  durationMs: number;
  finalText: string;
}

export interface TypingScriptOptions {
  budgetMs?: number;
  pauseClampMs?: number;
  /** A `performance.now()` time by which the search gives up and finds no script. */
  deadline?: number;
  /**
   * The largest replay file the search reads: a file is read and parsed whole before any deadline
   * can be checked, so one larger than this ends the search with no script.
   */
  maxFileBytes?: number;
}

export const TYPING_LEAD_IN_MS = 300;
export const TYPING_PAUSE_CLAMP_MS = 1500;
export const TYPING_BUDGET_MS = 4200;

function insertedLength(op: ReplayOp): number {
  return op.type === "insert" || op.type === "replace" || op.type === "composition" ? op.text.length : 0;
}

export function opTouchesSpan(op: ReplayOp, span: TextSpan): boolean {
  if (op.type === "addPhoto") return false;
  const start = op.pos;
  const end = op.pos + insertedLength(op);
  return start <= span.b && end >= span.a;
}

export function spanBeforeOp(op: ReplayOp, span: TextSpan): TextSpan {
  switch (op.type) {
    case "insert": {
      const n = op.text.length;
      const map = (i: number) => (i <= op.pos ? i : i >= op.pos + n ? i - n : op.pos);
      return { a: map(span.a), b: map(span.b) };
    }
    case "delete": {
      const length = op.length;
      if (op.pos > span.b) return span;
      if (op.pos < span.a) return { a: span.a + length, b: span.b + length };
      return { a: span.a, b: span.b + length };
    }
    case "replace":
    case "composition": {
      const n = op.text.length;
      const length = op.length;
      const a = span.a <= op.pos ? span.a : span.a >= op.pos + n ? span.a - n + length : op.pos;
      const b = span.b <= op.pos ? span.b : span.b >= op.pos + n ? span.b - n + length : op.pos + length;
      return { a, b };
    }
    default:
      return span;
  }
}

function mappedBack(op: ReplayOp, span: TextSpan): TextSpan {
  return op.type === "addPhoto" ? span : spanBeforeOp(op, span);
}

export function extractTypingScript(session: ReplaySession, sentence: string, deadline = Infinity): TypingScript | null {
  const s = sentence.trim();
  if (s === "" || containsFolded(session.meta.initialText, s)) return null;
  const first = firstStateContaining(session, s, deadline);
  if (!first) return null;
  const r = first.op;
  const found = foundRange(first, s);
  if (!found) return null;
  const finalText = first.text.slice(found.a, found.b);

  const late = (k: number) => k % 256 === 0 && performance.now() > deadline;
  // The sentence's stretch after each operation, walked back until the operation that began it.
  const spans: TextSpan[] = [found];
  let startOp = 0;
  for (let k = r; k >= 1; k--) {
    if (late(k)) return null;
    const before = mappedBack(session.ops[k], spans[spans.length - 1]);
    if (before.a >= before.b) {
      startOp = k;
      break;
    }
    spans.push(before);
  }
  spans.reverse();
  const spanAfter = (k: number) => spans[k - startOp];

  let lead: string | null = null;
  if (startOp === 0) {
    const before = mappedBack(session.ops[0], spans[0]);
    if (before.a < before.b) lead = session.meta.initialText.slice(before.a, before.b);
  }

  // The stretch's text and the caret after each operation from the first, read by taking the
  // operations back one by one from the text the search ended with: replaying the whole session
  // from its start again cost as much as the search.
  const after: Array<{ text: string; caret: number } | null> = [];
  const text = first.text;
  for (let k = r; k >= startOp; k--) {
    if (late(k)) return null;
    const op = session.ops[k];
    const removed = first.removed.get(k) ?? "";
    if (op.type === "addPhoto") {
      after.push(null);
      continue;
    }
    const span = spanAfter(k);
    const inserted = op.type === "delete" ? 0 : op.text.length;
    const pos = Math.min(op.pos, text.length - inserted + removed.length);
    const slice = text.slice(span.a, span.b);
    after.push({ text: slice, caret: Math.min(Math.max(pos + inserted - span.a, 0), slice.length) });
    text.undo(op, removed);
  }
  after.reverse();

  const typed: TypingFrame[] = [];
  let previousText = lead ?? "";
  for (let k = startOp; k <= r; k++) {
    const op = session.ops[k];
    const state = after[k - startOp];
    if (!state) continue;
    if (opTouchesSpan(op, spanAfter(k)) || state.text !== previousText) {
      typed.push({ text: state.text, caret: state.caret, t: op.t });
      previousText = state.text;
    }
  }
  if (typed.length === 0 || typed[typed.length - 1].text !== finalText) return null;

  const t0 = typed[0].t;
  const offset = lead === null ? 0 : TYPING_LEAD_IN_MS;
  const frames: TypingFrame[] = lead === null ? [] : [{ text: lead, caret: lead.length, t: 0 }];
  for (const frame of typed) frames.push({ ...frame, t: frame.t - t0 + offset });
  return { frames, durationMs: frames[frames.length - 1].t, finalText };
}

export function compressTypingScript(script: TypingScript, options: TypingScriptOptions = {}): TypingScript {
  const { frames } = script;
  if (frames.length === 0) return script;
  const budget = options.budgetMs ?? TYPING_BUDGET_MS;
  const clamp = options.pauseClampMs ?? TYPING_PAUSE_CLAMP_MS;
  const gaps: number[] = [];
  for (let i = 1; i < frames.length; i++) {
    gaps.push(Math.min(Math.max(frames[i].t - frames[i - 1].t, 0), clamp));
  }
  const sum = gaps.reduce((total, gap) => total + gap, 0);
  const scale = sum > budget ? budget / sum : 1;
  let running = 0;
  const compressed = frames.map((frame, i) => {
    if (i > 0) running += gaps[i - 1] * scale;
    return { ...frame, t: i === 0 ? 0 : Math.round(running) };
  });
  return { frames: compressed, durationMs: compressed[compressed.length - 1].t, finalText: script.finalText };
}

export async function loadTypingScript(
  root: DirHandle,
  entry: EntryFileRef,
  sentence: string,
  options: TypingScriptOptions = {},
): Promise<TypingScript | null> {
  try {
    const s = sentence.trim();
    const deadline = options.deadline ?? Infinity;
    for (const filename of await listReplayFiles(root, entry)) {
      if (performance.now() > deadline) return null;
      if (options.maxFileBytes !== undefined && (await replayFileSize(root, entry, filename)) > options.maxFileBytes) return null;
      const session = parseReplaySession(await readReplayFile(root, entry, filename));
      if (!session) continue;
      // Sessions are in time order: once the sentence stands at a session's start, it was typed
      // before any recording that is left, and a later session could only show it being edited.
      if (containsFolded(session.meta.initialText, s)) return null;
      const script = extractTypingScript(session, s, deadline);
      if (script) return compressTypingScript(script, options);
    }
    return null;
  } catch {
    return null;
  }
}
