import { afterEach, expect, it, vi } from "vitest";
import { throttle } from "./throttle";

afterEach(() => vi.restoreAllMocks());

it("passes the first call and then one per interval, dropping the rest", () => {
  let now = 1000;
  vi.spyOn(performance, "now").mockImplementation(() => now);
  const seen: number[] = [];
  const pass = throttle((value: number) => seen.push(value));
  for (const [at, value] of [[1000, 1], [1100, 2], [1199, 3], [1200, 4], [1250, 5], [1450, 6]]) {
    now = at;
    pass(value);
  }
  expect(seen).toEqual([1, 4, 6]);
  const custom: number[] = [];
  const slow = throttle((value: number) => custom.push(value), 1000);
  now = 5000;
  slow(1);
  now = 5999;
  slow(2);
  now = 6000;
  slow(3);
  expect(custom).toEqual([1, 3]);
});
