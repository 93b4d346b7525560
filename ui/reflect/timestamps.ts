// Times of index records and entries as Reflect compares them: a timestamp that is missing or does
// not parse is NaN and sorts after every real one.
export function timeOf(timestamp: unknown): number {
  return typeof timestamp === "string" ? new Date(timestamp).getTime() : Number.NaN;
}

// Newest first; a time that does not parse sorts after every real one.
export function newestFirst(a: number, b: number): number {
  if (Number.isNaN(a)) return Number.isNaN(b) ? 0 : 1;
  if (Number.isNaN(b)) return -1;
  return b - a;
}
