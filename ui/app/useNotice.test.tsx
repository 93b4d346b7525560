// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { useNotice } from "./useNotice";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

it("shows a notice for its duration, marks its last 250 ms as leaving, then removes it", () => {
  const { result } = renderHook(() => useNotice());
  act(() => result.current.showNotice("Reading", 1400));
  expect(result.current.notice).toMatchObject({ text: "Reading", leaving: false });
  act(() => vi.advanceTimersByTime(1149));
  expect(result.current.notice?.leaving).toBe(false);
  act(() => vi.advanceTimersByTime(1));
  expect(result.current.notice?.leaving).toBe(true);
  act(() => vi.advanceTimersByTime(250));
  expect(result.current.notice).toBeNull();
});

it("lasts 3.5 s by default, and a newer notice replaces it at once with its own full time", () => {
  const { result } = renderHook(() => useNotice());
  act(() => result.current.showNotice("First"));
  act(() => vi.advanceTimersByTime(3000));
  act(() => result.current.showNotice("Second"));
  const second = result.current.notice!;
  expect(second.text).toBe("Second");
  // The first notice's timers are gone: at its old end nothing happens to the second.
  act(() => vi.advanceTimersByTime(600));
  expect(result.current.notice).toEqual({ ...second, leaving: false });
  act(() => vi.advanceTimersByTime(2650));
  expect(result.current.notice?.leaving).toBe(true);
  act(() => vi.advanceTimersByTime(250));
  expect(result.current.notice).toBeNull();
});

it("gives two notices of one millisecond their own identities", () => {
  const { result } = renderHook(() => useNotice());
  act(() => result.current.showNotice("a"));
  const first = result.current.notice!.nonce;
  act(() => result.current.showNotice("b"));
  expect(result.current.notice!.nonce).not.toBe(first);
});
