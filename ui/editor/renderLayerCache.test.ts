import { describe, expect, it } from "vitest";
import { highlightMarkdown } from "./highlightMarkdown";
import { RenderLayerCache } from "./renderLayerCache";
import { TRICKY_BODIES } from "./testing/trickyBodies";

// Pieces of Markdown that reach across blank lines or hide the brackets that would: what the cache
// must never cut through.
const FRAGMENTS = [
  "plain words", "**bold**", "*it", "==mark==", "`code [`", "\\[", "\\]", "[", "]", "(", ")", "](",
  "[link](x)", "![img](p.jpg)", "![a", "[^n1]", "[^n1]: note", "```", "```js", "# head", "- item",
  "1. one", "\n", "\n\n", "\n\n\n", "_u_", "~~s~~", "\r\n\r\n", "`", "[^a\n\nb]", "(x\n\ny)",
];

// A fixed-seed generator: failures repeat.
function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

function body(next: () => number, parts: number): string {
  let text = "";
  for (let i = 0; i < parts; i++) text += FRAGMENTS[Math.floor(next() * FRAGMENTS.length)] + (next() < 0.5 ? " " : "");
  return text;
}

describe("the render layer cache gives the whole body's HTML", () => {
  it.each(TRICKY_BODIES)("%s, alone and between paragraphs", (_name, text) => {
    const cache = new RenderLayerCache();
    for (const whole of [text, `a\n\n${text}\n\nb [x](y)\n\n`, `[open\n\n${text}\n\n](t)`]) {
      expect(cache.highlight(whole)).toBe(highlightMarkdown(whole));
    }
  });

  it("stays identical through random bodies and the edits of typing into them", () => {
    const next = random(7);
    const cache = new RenderLayerCache();
    for (let round = 0; round < 300; round++) {
      let text = body(next, 5 + Math.floor(next() * 60));
      expect(cache.highlight(text)).toBe(highlightMarkdown(text));
      for (let edit = 0; edit < 8; edit++) {
        const at = Math.floor(next() * (text.length + 1));
        const removed = next() < 0.3 ? Math.floor(next() * 4) : 0;
        const inserted = next() < 0.7 ? FRAGMENTS[Math.floor(next() * FRAGMENTS.length)] : "";
        text = text.slice(0, at) + inserted + text.slice(at + removed);
        expect(cache.highlight(text)).toBe(highlightMarkdown(text));
      }
    }
  });

  it("cuts a long entry into pieces and highlights only the changed one again", () => {
    const paragraphs = Array.from({ length: 200 }, (_, i) => `Day ${i} **walk** [river](x/${i}) \`code\` ==mark== [^n${i}]`);
    const text = paragraphs.join("\n\n");
    const cache = new RenderLayerCache();
    expect(cache.highlight(text)).toBe(highlightMarkdown(text));
    expect(cache.pieceCount).toBe(200);
    const typed = text.slice(0, 500) + "x" + text.slice(500);
    expect(cache.highlight(typed)).toBe(highlightMarkdown(typed));
    expect(cache.highlightedLast).toBe(1);
  });
});
