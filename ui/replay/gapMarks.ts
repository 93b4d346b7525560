// The offsets of one character in a gap buffer's text, kept the way the buffer keeps the text: those
// before the gap as offsets from the start, those after it as distances from the end. An edit at
// the gap then moves none of them, and moving the gap moves only the marks it passes, so keeping
// them costs no more than the buffer's own copying. A sorted list of plain offsets instead had every
// offset after a keystroke shifted by one, which for typing in the middle of a long text cost its
// length at every key.
export class GapMarks {
  /** Offsets below the gap, ascending. */
  private readonly before = new IntStack();
  /** Distances from the end (length - offset) of the marks at or above the gap, ascending: the last is nearest the gap. */
  private readonly after = new IntStack();

  get count(): number {
    return this.before.size + this.after.size;
  }

  /** The k-th offset in ascending order, in a text of `length` characters. */
  at(k: number, length: number): number {
    const below = this.before.size;
    return k < below ? this.before.get(k) : length - this.after.get(this.after.size - 1 - (k - below));
  }

  /** How many marks lie below `value`. */
  countBelow(value: number, length: number): number {
    const before = this.before;
    if (before.size > 0 && before.top() >= value) return before.firstAtLeast(value);
    // offset < value is distance > length - value; those distances are the top of `after`.
    const after = this.after;
    return before.size + after.size - after.firstAbove(length - value);
  }

  /** The greatest offset below p, or -1. */
  lastBefore(p: number, length: number): number {
    const k = this.countBelow(p, length) - 1;
    return k >= 0 ? this.at(k, length) : -1;
  }

  /** The least offset above x, or -1. */
  firstAfter(x: number, length: number): number {
    const k = this.countBelow(Math.floor(x) + 1, length);
    return k < this.count ? this.at(k, length) : -1;
  }

  /** The greatest offset, or -1. */
  last(length: number): number {
    if (this.after.size > 0) return length - this.after.get(0);
    return this.before.size > 0 ? this.before.top() : -1;
  }

  /** A mark written at the gap, at `offset`, above every mark below the gap. */
  addAtGap(offset: number): void {
    this.before.push(offset);
  }

  /**
   * The characters at [gapStart, gapStart + removed) are taken out of a text of `length`
   * characters (counted before the removal): their marks are the ones nearest the gap above it.
   * Whether any mark went.
   */
  removeAfterGap(gapStart: number, removed: number, length: number): boolean {
    const after = this.after;
    const nearest = length - gapStart - removed;
    let any = false;
    while (after.size > 0 && after.top() > nearest) {
      after.pop();
      any = true;
    }
    return any;
  }

  /** The gap moves from `from` to `to` in a text of `length` characters. */
  moveGap(from: number, to: number, length: number): void {
    const before = this.before;
    const after = this.after;
    if (to < from) {
      while (before.size > 0 && before.top() >= to) after.push(length - before.pop());
    } else if (to > from) {
      while (after.size > 0 && length - after.top() < to) before.push(length - after.pop());
    }
  }
}

// An ascending stack of offsets in a typed array: a text's line ends alone may number in the
// hundreds of thousands, and a plain array of them cost more to fill than the text itself.
class IntStack {
  private items = new Int32Array(16);
  size = 0;

  get(k: number): number {
    return this.items[k];
  }

  top(): number {
    return this.items[this.size - 1];
  }

  push(value: number): void {
    if (this.size === this.items.length) {
      const grown = new Int32Array(this.items.length * 2);
      grown.set(this.items);
      this.items = grown;
    }
    this.items[this.size++] = value;
  }

  pop(): number {
    return this.items[--this.size];
  }

  /** The index of the first entry at or above `value`. */
  firstAtLeast(value: number): number {
    let low = 0;
    let high = this.size;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (this.items[mid] < value) low = mid + 1;
      else high = mid;
    }
    return low;
  }

  /** The index of the first entry above `value`. */
  firstAbove(value: number): number {
    let low = 0;
    let high = this.size;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (this.items[mid] <= value) low = mid + 1;
      else high = mid;
    }
    return low;
  }
}

/** The index of the first entry at or above `value` in an ascending list. */
export function firstAtLeast(list: readonly number[], value: number): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (list[mid] < value) low = mid + 1;
    else high = mid;
  }
  return low;
}
