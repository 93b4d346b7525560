/**
 * indexOf for one character that remembers its last answer: asked again from a point between the
 * last start and that answer, it answers at once. A scan that asks from ever later points, as at
 * every opening bracket of a long line, so reads the text once however many are left unclosed.
 */
export class NextIndex {
  private from = -1;
  private found = -1;

  constructor(
    private readonly text: string,
    private readonly ch: string,
  ) {}

  at(from: number): number {
    if (this.from >= 0 && from >= this.from && (this.found < 0 || from <= this.found)) return this.found;
    this.from = from;
    this.found = this.text.indexOf(this.ch, from);
    return this.found;
  }
}
