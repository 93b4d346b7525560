// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { keepCaretVisible, measureCaret } from "./caretGeometry";

// jsdom lays nothing out, so the mirror gets a fixed layout: the mirror's box at (100, 50), every
// character 10 px wide and 16 px high, centred in its line, lines broken at line feeds only.
const BOX = { left: 100, top: 50 };
const CHAR_WIDTH = 10;
const GLYPH = 16;

function rect(left: number, top: number, width: number, height: number): DOMRect {
  return { left, top, width, height, right: left + width, bottom: top + height, x: left, y: top } as DOMRect;
}

function mirrorLineHeight(mirror: HTMLElement): number {
  const value = parseFloat(mirror.style.lineHeight);
  return Number.isFinite(value) ? value : 1.2 * GLYPH;
}

function layoutRects(this: Range): DOMRect[] {
  const node = this.startContainer as Text;
  const mirror = node.parentElement!;
  const index = this.startOffset;
  if (node.data[index] === "\n") return [];
  const before = node.data.slice(0, index);
  const line = before.split("\n").length - 1;
  const column = index - (before.lastIndexOf("\n") + 1);
  const lineHeight = mirrorLineHeight(mirror);
  const left = BOX.left + parseFloat(mirror.style.paddingLeft) + column * CHAR_WIDTH;
  const top = BOX.top + parseFloat(mirror.style.paddingTop) + line * lineHeight + (lineHeight - GLYPH) / 2;
  return [rect(left, top, CHAR_WIDTH, GLYPH)];
}

function elementRect(this: HTMLElement): DOMRect {
  return this.tagName === "SPAN" ? rect(0, 0, 6, GLYPH) : rect(BOX.left, BOX.top, 400, 1000);
}

let textarea: HTMLTextAreaElement;

beforeEach(() => {
  Object.defineProperty(Range.prototype, "getClientRects", { value: layoutRects, configurable: true });
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(elementRect);
  textarea = document.createElement("textarea");
  Object.assign(textarea.style, { lineHeight: "20px", paddingTop: "4px", paddingLeft: "7px" });
  document.body.appendChild(textarea);
});

afterEach(() => {
  vi.restoreAllMocks();
  delete (Range.prototype as Partial<Range>).getClientRects;
  document.body.innerHTML = "";
});

describe("measureCaret", () => {
  it.each<[string, string, number, { left: number; top: number }]>([
    ["an empty textarea", "", 0, { left: 7, top: 4 }],
    ["before a character", "ab\ncd", 4, { left: 17, top: 24 }],
    ["at the end of a line followed by a line feed", "ab\ncd", 2, { left: 27, top: 4 }],
    ["at the end of the text", "ab\ncd", 5, { left: 27, top: 24 }],
    ["on an empty last line", "ab\n", 3, { left: 7, top: 24 }],
    ["two lines below the last character", "ab\n\n", 4, { left: 7, top: 44 }],
    ["after line feeds only", "\n\n", 2, { left: 7, top: 44 }],
    ["an offset past the end is clamped", "ab", 99, { left: 27, top: 4 }],
  ])("%s", (_name, value, offset, expected) => {
    textarea.value = value;
    expect(measureCaret(textarea, offset)).toEqual({ ...expected, height: 20 });
    expect(document.body.children).toHaveLength(1);
  });

  it("takes 1.2 glyph heights for a normal line height", () => {
    textarea.style.lineHeight = "normal";
    textarea.value = "ab\ncd";
    const caret = measureCaret(textarea, 4);
    expect(caret.height).toBeCloseTo(19.2);
    expect(caret.top).toBeCloseTo(4 + 19.2);
    textarea.value = "";
    expect(measureCaret(textarea, 0).height).toBeCloseTo(19.2);
  });

  it("removes the mirror when measuring fails", () => {
    Object.defineProperty(Range.prototype, "getClientRects", {
      value: () => { throw new Error("layout failed"); },
      configurable: true,
    });
    textarea.value = "abc";
    expect(() => measureCaret(textarea, 1)).toThrow("layout failed");
    expect(document.body.children).toHaveLength(1);
  });
});

describe("keepCaretVisible", () => {
  // Twenty lines of 20 px in a field 100 px high; the caret line's top is 4 + 20 * line.
  function field(line: number, scrollTop: number) {
    textarea.value = Array.from({ length: 20 }, (_, n) => `line ${n}`).join("\n");
    const offset = textarea.value.split("\n").slice(0, line).join("\n").length + (line > 0 ? 1 : 0);
    textarea.setSelectionRange(offset, offset);
    Object.defineProperty(textarea, "clientHeight", { value: 100, configurable: true });
    textarea.scrollTop = scrollTop;
    const render = document.createElement("div");
    return { render };
  }

  it.each<[string, number, number, number]>([
    ["a caret above the view keeps a line of room above it", 2, 200, 24],
    ["a caret above the first line scrolls to the top", 0, 50, 0],
    ["a caret inside the band scrolls nothing", 4, 60, 60],
    // Band 100 - 40 = 60: the caret line 6 (top 124) ends below 60 + 60, so it rises to
    // top + 2 lines - band.
    ["a caret in the bottom margin rises above it", 6, 60, 124 + 40 - 60],
  ])("%s", (_name, line, scrollTop, expected) => {
    const { render } = field(line, scrollTop);
    keepCaretVisible(textarea, render);
    expect(textarea.scrollTop).toBe(expected);
    expect(render.scrollTop).toBe(expected);
  });

  it("takes a given margin", () => {
    field(6, 0);
    keepCaretVisible(textarea, null, 0);
    // Band 100: the caret line (124 to 144) ends below 100.
    expect(textarea.scrollTop).toBe(124 + 40 - 100);
  });
});
