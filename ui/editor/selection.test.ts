// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { applySelection, clampSelection, readSelection, selectionFocus, whenTextareaShows } from "./selection";

describe("selection helpers", () => {
  it.each([
    [{ start: 7, end: 3 }, { start: 5, end: 5 }],
    [{ start: -2, end: 9 }, { start: 0, end: 5 }],
    [{ start: 2, end: 1 }, { start: 2, end: 2 }],
  ])("clamps %j into a text of length 5 as %j", (range, expected) => {
    expect(clampSelection({ ...range, direction: "backward" }, 5)).toEqual({ ...expected, direction: "backward" });
  });

  it("reads and applies the field's selection with its direction, clamped", () => {
    const textarea = document.createElement("textarea");
    textarea.value = "hello";
    expect(applySelection(textarea, { start: 1, end: 40, direction: "backward" })).toEqual({ start: 1, end: 5, direction: "backward" });
    expect(readSelection(textarea)).toEqual({ start: 1, end: 5, direction: "backward" });
    expect(selectionFocus(readSelection(textarea))).toBe(1);
    textarea.setSelectionRange(2, 3, "none");
    expect(selectionFocus(readSelection(textarea))).toBe(3);
  });
});

describe("whenTextareaShows", () => {
  let frames: FrameRequestCallback[] = [];
  afterEach(() => {
    vi.unstubAllGlobals();
    frames = [];
  });
  const stubFrames = () => vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
  const runFrame = () => frames.splice(0).forEach((cb) => cb(0));

  it("waits for the field to show the value, and gives up waiting on the eleventh frame", () => {
    stubFrames();
    const textarea = document.createElement("textarea");
    textarea.value = "old";
    const seen: string[] = [];
    whenTextareaShows(() => textarea, "new", (field) => seen.push(field.value));
    runFrame();
    textarea.value = "new";
    runFrame();
    expect(seen).toEqual(["new"]);

    whenTextareaShows(() => textarea, "never", (field) => seen.push(`late:${field.value}`));
    for (let frame = 1; frame <= 10; frame++) runFrame();
    expect(seen).toHaveLength(1);
    runFrame();
    expect(seen).toEqual(["new", "late:new"]);
  });

  it("stops without calling back when the field is gone", () => {
    stubFrames();
    const callback = vi.fn();
    whenTextareaShows(() => null, "x", callback);
    runFrame();
    expect(frames).toHaveLength(0);
    expect(callback).not.toHaveBeenCalled();
  });
});
