// The text of a replay as its operations are applied one after another. Rebuilding the body as a
// string at every keystroke copied the whole body each time, so replaying a session cost the square
// of its length; this buffer keeps a gap at the place of the last change, where typing goes on.
import type { ReplayEvent } from "../journal/replayRecorder";
import { firstAtLeast, GapMarks } from "./gapMarks";

/** The operations the buffer applies; the replay model names the same set `ReplayOp`. */
export type AppliedOp = Extract<ReplayEvent, { type: "insert" | "delete" | "replace" | "composition" | "addPhoto" }>;

/** The characters whose offsets every buffer keeps: the fold's bracketed forms, line ends and the colons of addresses. */
export const TRACKED_MARKS = "[]()\n:";

export class ReplayBuffer {
  private codes: Uint16Array;
  private gapStart: number;
  private gapEnd: number;
  caret: number;
  private readonly marks: GapMarks[] = [];
  /** For each UTF-16 code, one more than the index of its marks, 0 for a character not kept. */
  private readonly markOf = new Uint8Array(0x10000);
  /** The marks (as `bitOf` gives them) that the last `apply` wrote or took away. */
  touched = 0;

  /** `extraMarks` are characters whose offsets are kept besides those of `TRACKED_MARKS`. */
  constructor(text: string, extraMarks = "") {
    for (const ch of TRACKED_MARKS + extraMarks) {
      const code = ch.charCodeAt(0);
      if (this.markOf[code] !== 0) continue;
      this.marks.push(new GapMarks());
      this.markOf[code] = this.marks.length;
    }
    this.codes = new Uint16Array(Math.max(64, text.length * 2));
    this.gapStart = 0;
    this.gapEnd = this.codes.length;
    this.caret = text.length;
    this.insertAtGap(text);
    this.touched = 0;
  }

  get length(): number {
    return this.codes.length - (this.gapEnd - this.gapStart);
  }

  charAt(i: number): string {
    const code = this.codeAt(i);
    return code < 0 ? "" : String.fromCharCode(code);
  }

  /** The UTF-16 code at i, or -1 outside the text. */
  codeAt(i: number): number {
    if (i < 0 || i >= this.length) return -1;
    return this.codes[i < this.gapStart ? i : i + this.gapEnd - this.gapStart];
  }

  /** The bit of a kept mark in `touched`, 0 for a character not kept. */
  bitOf(ch: string): number {
    const index = this.markOf[ch.charCodeAt(0)];
    return index === 0 ? 0 : 1 << (index - 1);
  }

  /** The greatest offset below p of a kept mark, or -1. */
  lastBefore(ch: string, p: number): number {
    return this.marksOf(ch).lastBefore(p, this.length);
  }

  /** The least offset above x of a kept mark, or -1. */
  firstAfter(ch: string, x: number): number {
    return this.marksOf(ch).firstAfter(x, this.length);
  }

  /** The greatest offset of a kept mark, or -1. */
  lastOf(ch: string): number {
    return this.marksOf(ch).last(this.length);
  }

  private marksOf(ch: string): GapMarks {
    const marks = this.marks[this.markOf[ch.charCodeAt(0)] - 1];
    if (!marks) throw new Error(`the buffer keeps no offsets of ${JSON.stringify(ch)}`);
    return marks;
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
        // `apply` takes the codes as an array-like; spreading them went through an iterator, several times slower.
        parts.push(String.fromCharCode.apply(null, this.codes.subarray(at, Math.min(end, at + 8192)) as unknown as number[]));
      }
    }
    return parts.join("");
  }

  toString(): string {
    return this.slice(0);
  }

  /** The text that applying the operation would take away. */
  removedBy(op: AppliedOp): string {
    if (op.type === "insert" || op.type === "addPhoto") return "";
    const cut = Math.trunc(Math.min(op.pos, this.length));
    return this.slice(cut, this.removeEnd(op, cut));
  }

  private removeEnd(op: Extract<AppliedOp, { length: number }>, cut: number): number {
    return Math.min(this.length, Math.max(cut, Math.trunc(Math.min(op.pos, this.length) + op.length)));
  }

  /** The same change as `applyReplayOp`, the cuts made as `String.prototype.slice` makes them. */
  apply(op: AppliedOp): void {
    this.touched = 0;
    if (op.type !== "insert" && op.type !== "delete" && op.type !== "replace" && op.type !== "composition") return;
    const pos = Math.min(op.pos, this.length);
    const cut = Math.trunc(pos);
    const removeEnd = op.type === "insert" ? cut : this.removeEnd(op, cut);
    this.moveGap(cut);
    this.removeAfterGap(removeEnd - cut);
    if (op.type !== "delete") this.insertAtGap(op.text);
    this.caret = op.type === "delete" ? pos : pos + op.text.length;
  }

  /** Takes back `op`, the last operation applied, given the text it took away. */
  undo(op: AppliedOp, removed: string): void {
    this.touched = 0;
    if (op.type !== "insert" && op.type !== "delete" && op.type !== "replace" && op.type !== "composition") return;
    const inserted = op.type === "delete" ? 0 : op.text.length;
    const cut = Math.trunc(Math.min(op.pos, this.length - inserted + removed.length));
    this.moveGap(cut);
    this.removeAfterGap(inserted);
    this.insertAtGap(removed);
  }

  private moveGap(to: number): void {
    if (to === this.gapStart) return;
    const length = this.length;
    for (const marks of this.marks) marks.moveGap(this.gapStart, to, length);
    const gap = this.gapEnd - this.gapStart;
    if (to < this.gapStart) {
      this.codes.copyWithin(to + gap, to, this.gapStart);
    } else {
      this.codes.copyWithin(this.gapStart, this.gapEnd, to + gap);
    }
    this.gapStart = to;
    this.gapEnd = to + gap;
  }

  private removeAfterGap(count: number): void {
    if (count <= 0) return;
    const length = this.length;
    for (let k = 0; k < this.marks.length; k++) {
      if (this.marks[k].removeAfterGap(this.gapStart, count, length)) this.touched |= 1 << k;
    }
    this.gapEnd += count;
  }

  private insertAtGap(text: string): void {
    if (text.length === 0) return;
    if (this.gapEnd - this.gapStart < text.length) this.grow(text.length);
    const at = this.gapStart;
    for (let i = 0; i < text.length; i++) {
      const code = text.charCodeAt(i);
      this.codes[at + i] = code;
      const index = this.markOf[code];
      if (index !== 0) {
        this.marks[index - 1].addAtGap(at + i);
        this.touched |= 1 << (index - 1);
      }
    }
    this.gapStart += text.length;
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
}

/** The index of the first entry at or above `value` in an ascending list. */
export const lowerBound = firstAtLeast;
