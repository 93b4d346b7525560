// Progress of long imports arrives per item, thousands of times; the status line only needs a
// fresh text now and then, so calls in between are dropped rather than queued.
export const DEFAULT_THROTTLE_MS = 200;

export function throttle<Args extends unknown[]>(
  fn: (...args: Args) => void,
  intervalMs: number = DEFAULT_THROTTLE_MS,
): (...args: Args) => void {
  let last: number | null = null;
  return (...args: Args) => {
    // performance.now is monotonic: a wall-clock change never stalls or floods the line.
    const now = performance.now();
    if (last !== null && now - last < intervalMs) return;
    last = now;
    fn(...args);
  };
}
