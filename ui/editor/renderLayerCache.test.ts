import { describe, expect, it } from "vitest";
import { highlightMarkdown } from "./highlightMarkdown";
import { RenderLayerCache } from "./renderLayerCache";
import { splitRenderLines } from "./renderLayerLines";
import { random, randomBody, typedBodies } from "./testing/randomBodies";
import { TRICKY_BODIES } from "./testing/trickyBodies";

const ZWSP = "\u200B";

// The cache's two outputs against the whole body's: its HTML, and its runs of lines one after
// another against the lines cut from that HTML.
function expectWholeBody(cache: RenderLayerCache, text: string): void {
  const html = highlightMarkdown(text);
  expect(cache.highlight(text)).toBe(html);
  expect(cache.layerLines(text, ZWSP).flat()).toEqual(splitRenderLines(html + ZWSP));
}

describe("the render layer cache gives the whole body's HTML and lines", () => {
  it.each(TRICKY_BODIES)("%s, alone and between paragraphs", (_name, text) => {
    const cache = new RenderLayerCache();
    for (const whole of [text, `a\n\n${text}\n\nb [x](y)\n\n`, `[open\n\n${text}\n\n](t)`]) expectWholeBody(cache, whole);
  });

  it("stays identical through random bodies and the edits of typing into them", () => {
    const cache = new RenderLayerCache();
    for (const text of typedBodies(7, 300, 8)) expectWholeBody(cache, text);
  });

  it("cuts a long entry into pieces and works again only on the changed one", () => {
    const paragraphs = Array.from({ length: 200 }, (_, i) => `Day ${i} **walk** [river](x/${i}) \`code\` ==mark== [^n${i}]`);
    const text = paragraphs.join("\n\n");
    const cache = new RenderLayerCache();
    expectWholeBody(cache, text);
    expect(cache.pieceCount).toBe(200);
    const before = cache.layerLines(text, ZWSP);
    const typed = text.slice(0, 500) + "x" + text.slice(500);
    const after = cache.layerLines(typed, ZWSP);
    expect(cache.highlightedLast).toBe(1);
    expectWholeBody(cache, typed);
    // Every run but the typed piece's is the one shown before.
    expect(after.filter((run, i) => run !== before[i])).toHaveLength(1);
  });

  it("keeps every run around a keystroke in the middle of a long entry, also in a paragraph that never ends", () => {
    const lines = Array.from({ length: 600 }, (_, i) => `Line ${i} **walk** [river](x/${i}) [^n${i}]`);
    const text = `${lines.slice(0, 300).join("\n")}\n\nA short paragraph.\n\n${lines.slice(300).join("\n")}`;
    const cache = new RenderLayerCache();
    expectWholeBody(cache, text);
    // Each paragraph of 300 lines is cut after a line once a piece is long enough.
    expect(cache.pieceCount).toBeGreaterThan(6);
    for (const line of ["Line 150 ", "A short", "Line 450 ", "Line 599 "]) {
      const before = cache.layerLines(text, ZWSP);
      const at = text.indexOf(line) + line.length;
      const typed = text.slice(0, at) + "x" + text.slice(at);
      const after = cache.layerLines(typed, ZWSP);
      expect(cache.highlightedLast).toBe(1);
      expect(after.filter((run, i) => run !== before[i])).toHaveLength(1);
      expectWholeBody(cache, typed);
      cache.layerLines(text, ZWSP);
    }
  });

  it("keeps a long run of blank lines in few pieces, through edits inside it", () => {
    const text = `First line.${"\n".repeat(20_000)}- last line.`;
    const cache = new RenderLayerCache();
    expectWholeBody(cache, text);
    expect(cache.pieceCount).toBeLessThan(10);
    for (const at of [5, 12, 10_000, text.length - 3]) {
      const typed = `${text.slice(0, at)}word${text.slice(at)}`;
      expectWholeBody(cache, typed);
      expect(cache.highlightedLast).toBeLessThanOrEqual(2);
    }
  });

  it("stays identical through edits anywhere in long bodies and a change of tail", () => {
    const next = random(5);
    const cache = new RenderLayerCache();
    let text = randomBody(next, 2500);
    for (let edit = 0; edit < 60; edit++) {
      expectWholeBody(cache, text);
      if (edit % 10 === 0) expect(cache.layerLines(text, "").flat()).toEqual(splitRenderLines(highlightMarkdown(text)));
      const at = Math.floor(next() * (text.length + 1));
      const removed = next() < 0.3 ? Math.floor(next() * 300) : 0;
      text = text.slice(0, at) + randomBody(next, Math.floor(next() * 6)) + text.slice(at + removed);
    }
  });

  it.each([
    ["text taken away after a piece's end", "a\n\nb", "a\n\n", ZWSP],
    ["text written after a piece's end", "a\n\n", "a\n\nb", ZWSP],
    ["a whole piece taken away", "a\n\nb\n\nc", "a\n\nc", ZWSP],
    ["a bracket closed across blank lines", "[x\n\ny\n\nw", "[x\n\ny](z)\n\nw", ZWSP],
    ["a new tail with a change before the last piece", "p\n\nq\n\nr", "P\n\nq\n\nr", ""],
    ["everything taken away", "p\n\nq", "", ZWSP],
  ])("gives the next body's lines after %s", (_name, first, second, tail) => {
    const cache = new RenderLayerCache();
    cache.layerLines(first, ZWSP);
    expect(cache.layerLines(second, tail).flat()).toEqual(splitRenderLines(highlightMarkdown(second) + tail));
  });

  it("highlights only the pieces a first screen needs, and the rest once after", () => {
    const text = Array.from({ length: 100 }, (_, i) => `Day ${i} **walk**\nand [more](x/${i})`).join("\n\n");
    const cache = new RenderLayerCache();
    const first = cache.firstRuns(text, 5)!;
    expect(first.flat().length).toBeGreaterThanOrEqual(5);
    expect(cache.highlightedLast).toBe(first.length);
    const all = cache.layerLines(text, ZWSP);
    expect(cache.highlightedLast).toBe(100 - first.length);
    expect(all.slice(0, first.length)).toEqual(first);
    // The last piece holds the tail: a screen that needs it waits for the whole body's lines.
    expect(cache.firstRuns("a\n\nb\nc", 3)).toBeNull();
  });
});
