// The text of a replay as its operations are applied one after another. Rebuilding the body as a
// string at every keystroke copied the whole body each time, so replaying a session cost the square
// of its length; this buffer keeps a gap at the place of the last change, where typing goes on.
import type { ReplayEvent } from "../journal/replayRecorder";

// The operations the buffer applies; the replay model names the same set `ReplayOp`.
type AppliedOp = Extract<ReplayEvent, { type: "insert" | "delete" | "replace" | "composition" | "addPhoto" }>;

const BRACKETS = "[]()";

export class ReplayBuffer {
  private codes: Uint16Array;
  private gapStart: number;
  private gapEnd: number;
  caret: number;
  /** The offsets of each of "[", "]", "(" and ")" in the text, ascending. */
  readonly brackets: number[][] = [[], [], [], []];

  constructor(text: string) {
    this.codes = new Uint16Array(Math.max(64, text.length * 2));
    for (let i = 0; i < text.length; i++) this.codes[i] = text.charCodeAt(i);
    this.gapStart = text.length;
    this.gapEnd = this.codes.length;
    this.caret = text.length;
    this.noteBrackets(text, 0);
  }

  get length(): number {
    return this.codes.length - (this.gapEnd - this.gapStart);
  }

  charAt(i: number): string {
    if (i < 0 || i >= this.length) return "";
    return String.fromCharCode(this.codes[i < this.gapStart ? i : i + this.gapEnd - this.gapStart]);
  }

  /** As `String.prototype.slice` with offsets that are not negative. */
  slice(from: number, to: number = this.length): string {
    const a = Math.max(0, Math.min(Math.trunc(from), this.length));
    const b = Math.max(a, Math.min(Math.trunc(to), this.length));
    const parts: string[] = [];
    const gap = this.gapEnd - this.gapStart;
    const pieces: Array<[number, number]> = [];
    if (a < this.gapStart) pieces.push([a, Math.min(b, this.gapStart)]);
    if (b > this.gapStart) pieces.push([Math.max(a, this.gapStart) + gap, b + gap]);
    for (const [start, end] of pieces) {
      for (let at = start; at < end; at += 8192) {
        parts.push(String.fromCharCode(...this.codes.subarray(at, Math.min(end, at + 8192))));
      }
    }
    return parts.join("");
  }

  toString(): string {
    return this.slice(0);
  }

  /** The same change as `applyReplayOp`, the cuts made as `String.prototype.slice` makes them. */
  apply(op: AppliedOp): void {
    if (op.type !== "insert" && op.type !== "delete" && op.type !== "replace" && op.type !== "composition") return;
    const length = this.length;
    const pos = Math.min(op.pos, length);
    const cut = Math.trunc(pos);
    const removeEnd = op.type === "insert" ? cut : Math.min(length, Math.max(cut, Math.trunc(pos + op.length)));
    this.moveGap(cut);
    this.removeAfterGap(removeEnd - cut);
    if (op.type !== "delete") this.insertAtGap(op.text);
    this.caret = op.type === "delete" ? pos : pos + op.text.length;
  }

  private moveGap(to: number): void {
    const gap = this.gapEnd - this.gapStart;
    if (to < this.gapStart) {
      this.codes.copyWithin(to + gap, to, this.gapStart);
    } else if (to > this.gapStart) {
      this.codes.copyWithin(this.gapStart, this.gapEnd, to + gap);
    }
    this.gapStart = to;
    this.gapEnd = to + gap;
  }

  private removeAfterGap(count: number): void {
    if (count <= 0) return;
    const at = this.gapStart;
    this.gapEnd += count;
    for (const list of this.brackets) {
      const from = lowerBound(list, at);
      let to = from;
      while (to < list.length && list[to] < at + count) to++;
      list.splice(from, to - from);
      for (let i = from; i < list.length; i++) list[i] -= count;
    }
  }

  private insertAtGap(text: string): void {
    if (text.length === 0) return;
    if (this.gapEnd - this.gapStart < text.length) this.grow(text.length);
    for (let i = 0; i < text.length; i++) this.codes[this.gapStart + i] = text.charCodeAt(i);
    const at = this.gapStart;
    this.gapStart += text.length;
    for (const list of this.brackets) {
      for (let i = lowerBound(list, at); i < list.length; i++) list[i] += text.length;
    }
    this.noteBrackets(text, at);
  }

  private grow(needed: number): void {
    const length = this.length;
    const capacity = Math.max(this.codes.length * 2, length + needed + 64);
    const next = new Uint16Array(capacity);
    next.set(this.codes.subarray(0, this.gapStart), 0);
    const tail = this.codes.length - this.gapEnd;
    next.set(this.codes.subarray(this.gapEnd), capacity - tail);
    this.codes = next;
    this.gapEnd = capacity - tail;
  }

  private noteBrackets(text: string, at: number): void {
    for (let i = 0; i < text.length; i++) {
      const kind = BRACKETS.indexOf(text[i]);
      if (kind < 0) continue;
      const list = this.brackets[kind];
      list.splice(lowerBound(list, at + i), 0, at + i);
    }
  }
}

/** The index of the first entry at or above `value` in an ascending list. */
export function lowerBound(list: readonly number[], value: number): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (list[mid] < value) low = mid + 1;
    else high = mid;
  }
  return low;
}
