// @vitest-environment jsdom
import { act, cleanup, render, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NotePeek, PEEK_DELAY_MS, useNotePeek, type NotePeekState } from "./NotePeek";

const peekOf = (id: string, top = 200): NotePeekState => ({
  id,
  text: `note ${id}`,
  anchor: { left: 40, top, bottom: top + 18 },
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("useNotePeek", () => {
  it("shows a note after the delay and keeps the old one until the new one is due", () => {
    const { result } = renderHook(() => useNotePeek());
    act(() => result.current.hover(peekOf("a")));
    act(() => vi.advanceTimersByTime(PEEK_DELAY_MS - 1));
    expect(result.current.peek).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.peek?.id).toBe("a");

    act(() => result.current.hover(peekOf("b")));
    act(() => vi.advanceTimersByTime(200));
    act(() => result.current.hover(peekOf("b", 500)));
    expect(result.current.peek?.id).toBe("a");
    act(() => vi.advanceTimersByTime(PEEK_DELAY_MS - 200));
    // The pending hover kept its first anchor.
    expect(result.current.peek).toEqual(peekOf("b"));

    const shown = result.current.peek;
    act(() => result.current.hover(peekOf("b", 600)));
    act(() => vi.advanceTimersByTime(PEEK_DELAY_MS));
    expect(result.current.peek).toBe(shown);
  });

  it("hover(null) and clear hide the peek and cancel a pending one", () => {
    const { result, unmount } = renderHook(() => useNotePeek());
    act(() => result.current.hover(peekOf("a")));
    act(() => vi.advanceTimersByTime(PEEK_DELAY_MS));
    act(() => result.current.hover(peekOf("b")));
    act(() => result.current.hover(null));
    expect(result.current.peek).toBeNull();
    act(() => vi.advanceTimersByTime(PEEK_DELAY_MS));
    expect(result.current.peek).toBeNull();
    act(() => result.current.hover(peekOf("a")));
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("NotePeek", () => {
  it.each<[string, number, Record<string, string>]>([
    ["opens below a reference near the top", 50, { top: "76px", bottom: "" }],
    ["opens above a reference further down", 200, { top: "", bottom: `${window.innerHeight - 200 + 8}px` }],
  ])("%s", (_name, top, expected) => {
    render(<NotePeek peek={{ ...peekOf("2024-03-14", top), text: "the note" }} />);
    const tip = document.body.querySelector<HTMLElement>(".note-peek")!;
    expect(tip.getAttribute("role")).toBe("tooltip");
    expect(tip.textContent).toBe("14 March 2024the note");
    expect(tip.querySelector(".note-peek__date")?.textContent).toBe("14 March 2024");
    expect({ top: tip.style.top, bottom: tip.style.bottom }).toEqual(expected);
    expect(tip.style.left).toBe(`${Math.min(40, window.innerWidth - 340)}px`);
  });

  it("renders nothing without a peek", () => {
    render(<NotePeek peek={null} />);
    expect(document.body.querySelector(".note-peek")).toBeNull();
  });
});
