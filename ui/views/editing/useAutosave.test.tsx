// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { inEntrySaveTurn, useAutosave } from "./useAutosave";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function mountAutosave(save: () => Promise<void>) {
  return renderHook(({ text, fn }) => useAutosave(fn, [text]), {
    initialProps: { text: "", fn: save },
  });
}

it("never saves at mount, saves once 1000 ms after the last of a run of changes, and not before", async () => {
  const save = vi.fn(async () => {});
  const { rerender } = mountAutosave(save);
  await act(() => vi.advanceTimersByTimeAsync(5000));
  expect(save).not.toHaveBeenCalled();

  for (const text of ["a", "ab", "abc"]) {
    rerender({ text, fn: save });
    await act(() => vi.advanceTimersByTimeAsync(600));
  }
  expect(save).not.toHaveBeenCalled();
  await act(() => vi.advanceTimersByTimeAsync(399));
  expect(save).not.toHaveBeenCalled();
  await act(() => vi.advanceTimersByTimeAsync(1));
  expect(save).toHaveBeenCalledTimes(1);
});

it("runs the save function of the newest render", async () => {
  const first = vi.fn(async () => {});
  const second = vi.fn(async () => {});
  const { rerender } = mountAutosave(first);
  rerender({ text: "a", fn: first });
  rerender({ text: "a", fn: second });
  await act(() => vi.advanceTimersByTimeAsync(1000));
  expect(first).not.toHaveBeenCalled();
  expect(second).toHaveBeenCalledTimes(1);
});

it("shows saving while the save runs, keeps the failure's message until the next save starts", async () => {
  let finish: (error?: unknown) => void = () => {};
  const save = vi.fn(
    () => new Promise<void>((resolve, reject) => (finish = (error) => (error === undefined ? resolve() : reject(error)))),
  );
  const { result, rerender } = mountAutosave(save);
  rerender({ text: "a", fn: save });
  await act(() => vi.advanceTimersByTimeAsync(1000));
  expect(result.current).toEqual({ saving: true, error: null });
  await act(async () => finish(new Error("Permission denied")));
  expect(result.current).toEqual({ saving: false, error: "Permission denied" });

  // A failure is not retried by itself; the next change tries again and clears the badge.
  await act(() => vi.advanceTimersByTimeAsync(5000));
  expect(save).toHaveBeenCalledTimes(1);
  rerender({ text: "ab", fn: save });
  await act(() => vi.advanceTimersByTimeAsync(1000));
  expect(result.current).toEqual({ saving: true, error: null });
  await act(async () => finish({ code: 13 }));
  expect(result.current.error).toBe("Save failed");
});

it("drops a waiting save when unmounted", async () => {
  const save = vi.fn(async () => {});
  const { rerender, unmount } = mountAutosave(save);
  rerender({ text: "a", fn: save });
  unmount();
  await act(() => vi.advanceTimersByTimeAsync(5000));
  expect(save).not.toHaveBeenCalled();
});

it("with flushOnUnmount, runs a waiting save at once when unmounted, and nothing when none waits", async () => {
  const save = vi.fn(async () => {});
  const { rerender, unmount } = renderHook(({ text }) => useAutosave(save, [text], 1000, { flushOnUnmount: true }), {
    initialProps: { text: "" },
  });
  rerender({ text: "a" });
  await act(() => vi.advanceTimersByTimeAsync(1000));
  expect(save).toHaveBeenCalledTimes(1);
  unmount();
  expect(save).toHaveBeenCalledTimes(1);

  const again = renderHook(({ text }) => useAutosave(save, [text], 1000, { flushOnUnmount: true }), {
    initialProps: { text: "" },
  });
  again.rerender({ text: "ab" });
  again.unmount();
  expect(save).toHaveBeenCalledTimes(2);
  await act(() => vi.advanceTimersByTimeAsync(5000));
  expect(save).toHaveBeenCalledTimes(2);
});

it("runs saves of one entry one after another, and saves of different entries side by side", async () => {
  vi.useRealTimers();
  const log: string[] = [];
  const slow = (name: string, ms: number) => async () => {
    log.push(`start ${name}`);
    await new Promise((resolve) => setTimeout(resolve, ms));
    log.push(`end ${name}`);
  };
  await Promise.all([
    inEntrySaveTurn("2024/a.md", slow("a1", 20)),
    inEntrySaveTurn("2024/a.md", slow("a2", 1)),
    inEntrySaveTurn("2024/b.md", slow("b1", 1)),
  ]);
  expect(log.indexOf("end a1")).toBeLessThan(log.indexOf("start a2"));
  expect(log.indexOf("start b1")).toBeLessThan(log.indexOf("end a1"));
});
