// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { useEntrySaves } from "./useEntrySaves";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function mountSaves(write: () => Promise<void>) {
  return renderHook(({ text }) => useEntrySaves("2024/2024-05-01_101500_ab12.md", write, [text]), {
    initialProps: { text: "" },
  });
}

it("saves on leaving what a failed save left unwritten, and nothing once a later save made it good", async () => {
  let fail = true;
  const write = vi.fn(async () => {
    if (fail) throw new Error("Permission denied");
  });
  const failing = mountSaves(write);
  failing.rerender({ text: "a" });
  await act(() => vi.advanceTimersByTimeAsync(1000));
  expect(failing.result.current.error).toBe("Permission denied");
  fail = false;
  failing.unmount();
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(write).toHaveBeenCalledTimes(2);

  write.mockClear();
  fail = true;
  const mended = mountSaves(write);
  mended.rerender({ text: "a" });
  await act(() => vi.advanceTimersByTimeAsync(1000));
  fail = false;
  // A save of the view's own (Done, say) succeeds: nothing is owed any more.
  await act(() => mended.result.current.saveNow());
  mended.unmount();
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(write).toHaveBeenCalledTimes(2);
});
