// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { patchMeasureLayer } from "./measureLayer";

// The caret reader trusts the layer to show the text line for line; every patch must keep it so.
describe("patchMeasureLayer", () => {
  it("keeps one block per line through typing, line breaks, deletions and replacements", () => {
    const textarea = document.createElement("textarea");
    const layer = document.createElement("div");
    document.body.append(textarea, layer);
    const texts = [
      "",
      "a",
      "ab\n",
      "ab\n\nc",
      "first\nsecond\nthird",
      "first\nthird",
      "zero\nfirst\nthird",
      "zero\nfirst\nthird\n",
      "one line again",
      "",
    ];
    let blocks: readonly string[] = [];
    const untouched: Node[] = [];
    for (const text of texts) {
      const kept = layer.firstChild;
      blocks = patchMeasureLayer(layer, textarea, blocks, text);
      const shown = [...layer.childNodes].map((node) => node.textContent).join("");
      expect(shown).toBe(`${text}\u200B`);
      expect(layer.childNodes).toHaveLength(text.split("\n").length);
      if (kept && layer.firstChild === kept) untouched.push(kept);
    }
    // Lines before the change keep their blocks instead of being built again.
    expect(untouched.length).toBeGreaterThan(0);
  });

  it("edits a changed line's text in place, so that a keystroke does not lay the whole line out again", () => {
    const textarea = document.createElement("textarea");
    const layer = document.createElement("div");
    document.body.append(textarea, layer);
    let blocks = patchMeasureLayer(layer, textarea, [], "intro\na long paragraph");
    const paragraph = layer.childNodes[1].firstChild;
    for (const text of ["intro\na long paragraph!", "intro\na longer paragraph!", "intro\n long paragraph"]) {
      blocks = patchMeasureLayer(layer, textarea, blocks, text);
      expect(layer.childNodes[1].firstChild).toBe(paragraph);
      expect(layer.textContent).toBe(`${text}\u200B`);
    }
  });
});
