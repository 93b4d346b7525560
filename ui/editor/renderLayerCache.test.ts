import { describe, expect, it } from "vitest";
import { highlightMarkdown } from "./highlightMarkdown";
import { RenderLayerCache } from "./renderLayerCache";
import { splitRenderLines } from "./renderLayerLines";
import { typedBodies } from "./testing/randomBodies";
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
});
