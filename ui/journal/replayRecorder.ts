// A writing session recorded keystroke by keystroke: the lines of one replay file (JSON Lines, a
// `meta` line with the text at the start, then timed text operations) and the recorder that makes
// them from the editor's changes.
import { applyTextOp, diffForInput, diffTexts, type TextOp } from "./textOps";

export type ReplayEvent =
  | { type: "meta"; t: 0; sessionId: string; startedAt: string; initialText: string }
  | { type: "insert"; t: number; pos: number; text: string }
  | { type: "delete"; t: number; pos: number; length: number }
  | { type: "replace"; t: number; pos: number; length: number; text: string }
  | { type: "composition"; t: number; pos: number; length: number; text: string }
  | { type: "addPhoto"; t: number; filename: string }
  | { type: "commit"; t: number; reason: CommitReason };

export type CommitReason = "done" | "unmount";

export { isReplayRecordingOn, RECORD_REPLAY_KEY } from "../preferences/preferences";

export function encodeReplayEvent(event: ReplayEvent): string {
  return JSON.stringify(event);
}

export function encodeReplayLines(events: readonly ReplayEvent[]): string {
  return events.map(encodeReplayEvent).join("\n") + "\n";
}

/** The lines of a replay file; empty lines and lines that are no JSON object are skipped. */
export function parseReplayLines(text: string): ReplayEvent[] {
  const events: ReplayEvent[] = [];
  for (const line of text.split("\n")) {
    if (line.trim() === "") continue;
    try {
      const value: unknown = JSON.parse(line);
      if (value && typeof value === "object" && !Array.isArray(value)) events.push(value as ReplayEvent);
    } catch {
      // A line cut short by a crash, or edited by hand: the rest of the session still plays.
    }
  }
  return events;
}

/**
 * Records one session. It keeps the text its lines add up to and measures every change against
 * that text, so the file's lines replayed from the first always give the text it was last told
 * of, even when a caller's idea of the text before a change has drifted (an op that would not
 * reproduce the change falls back to the plain difference, and a change made past the recorder
 * is caught up as one plain difference before the next).
 */
export class ReplayRecorder {
  private readonly clock: () => number;
  private readonly startMs: number;
  private buffer: ReplayEvent[] = [];
  private text: string;
  private composing = false;
  private committed = false;
  private opsRecorded = 0;

  constructor(initialText: string, sessionId: string, startedAt: string, clock: () => number = Date.now) {
    this.clock = clock;
    this.startMs = clock();
    this.text = initialText;
    this.buffer.push({ type: "meta", t: 0, sessionId, startedAt, initialText });
  }

  private now(): number {
    return Math.max(0, Math.floor(this.clock() - this.startMs));
  }

  private pushOp(op: TextOp, kind: "edit" | "composition"): void {
    const t = this.now();
    if (kind === "composition") {
      const length = op.kind === "insert" ? 0 : op.length;
      const text = op.kind === "delete" ? "" : op.text;
      this.buffer.push({ type: "composition", t, pos: op.pos, length, text });
    } else if (op.kind === "insert") {
      this.buffer.push({ type: "insert", t, pos: op.pos, text: op.text });
    } else if (op.kind === "delete") {
      this.buffer.push({ type: "delete", t, pos: op.pos, length: op.length });
    } else {
      this.buffer.push({ type: "replace", t, pos: op.pos, length: op.length, text: op.text });
    }
    this.text = applyTextOp(this.text, op);
    this.opsRecorded += 1;
  }

  /** Brings the recorded text up to `text` with one plain difference when the two differ. */
  syncText(text: string): void {
    if (this.committed || this.composing) return;
    const op = diffTexts(this.text, text);
    if (op) this.pushOp(op, "edit");
  }

  recordInput(prev: string, next: string, selStart: number, selEnd: number, inputType: string): void {
    if (this.committed || this.composing) return;
    this.syncText(prev);
    let op = diffForInput(prev, next, selStart, selEnd, inputType);
    if (op && applyTextOp(this.text, op) !== next) op = diffTexts(this.text, next);
    if (op) this.pushOp(op, "edit");
  }

  // Where the composition starts is left to the difference at its end, which also covers an input
  // method that rewrote text before that point.
  recordCompositionStart(_position: number, baseline: string): void {
    if (this.committed) return;
    this.syncText(baseline);
    this.composing = true;
  }

  recordCompositionEnd(finalText: string): void {
    if (this.committed) return;
    this.composing = false;
    const op = diffTexts(this.text, finalText);
    if (op) this.pushOp(op, "composition");
  }

  recordPhoto(filename: string): void {
    if (this.committed) return;
    this.buffer.push({ type: "addPhoto", t: this.now(), filename });
    this.opsRecorded += 1;
  }

  commit(reason: CommitReason): void {
    if (this.committed) return;
    this.buffer.push({ type: "commit", t: this.now(), reason });
    this.committed = true;
  }

  drain(): ReplayEvent[] {
    const lines = this.buffer;
    this.buffer = [];
    return lines;
  }

  peek(): ReplayEvent[] {
    return [...this.buffer];
  }

  hasContent(): boolean {
    return this.opsRecorded > 0;
  }

  isCommitted(): boolean {
    return this.committed;
  }
}
