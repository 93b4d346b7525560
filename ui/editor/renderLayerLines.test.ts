// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { highlightMarkdown } from "./highlightMarkdown";
import { RenderLayerCache } from "./renderLayerCache";
import { firstScreenRuns, patchRenderLayer, splitRenderLines, splitRenderLinesWithTail, type LineRun } from "./renderLayerLines";
import { typedBodies } from "./testing/randomBodies";
import { TRICKY_BODIES } from "./testing/trickyBodies";

const ZWSP = "\u200B";
const layerLines = (body: string) => splitRenderLines(highlightMarkdown(body) + ZWSP);

describe("the render layer in line blocks", () => {
  it.each(TRICKY_BODIES)("keeps the text of %s, one block per line", (_name, body) => {
    const layer = document.createElement("div");
    patchRenderLayer(layer, [], [layerLines(body)]);
    const expected = body.replace(/\0/g, "\uFFFD") + ZWSP;
    expect(layer.textContent).toBe(expected);
    expect([...layer.children].map((block) => block.textContent)).toEqual(
      expected.split(/(?<=\n)/).filter((line, i, all) => line !== "" || i === all.length - 1),
    );
  });

  it("keeps styling that runs over a line break on both lines", () => {
    const layer = document.createElement("div");
    patchRenderLayer(layer, [], [layerLines("```\nconst a;\nconst b;\n```\n[link\ntext](u)")]);
    expect([...layer.querySelectorAll(".md-code-block")].map((e) => e.textContent)).toEqual(["const a;\n", "const b;\n"]);
    expect([...layer.querySelectorAll(".md-link")].map((e) => e.textContent)).toEqual(["link\n", "text"]);
  });

  it.each([
    ["a line break inside an element", "<b>a\n</b>c", ["<b>a\n</b>", "c"]],
    ["an empty line inside an element", "<b>a\n\nb</b>", ["<b>a\n</b>", "<b>\n</b>", "<b>b</b>"]],
    ["nested elements", "<b><i>a\nb</i>c</b>", ["<b><i>a\n</i></b>", "<b><i>b</i>c</b>"]],
    ["an element opened inside a reopened one", "<b>a\n<i>b</i></b>", ["<b>a\n</b>", "<b><i>b</i></b>"]],
    ["a line break inside an attribute", '<span data-note-id="a\nb">c</span>\nd', ['<span data-note-id="a\nb">c</span>\n', "d"]],
    ["an element closing at the end", "<b>a\n</b>", ["<b>a\n</b>", ""]],
  ])("cuts %s", (_name, html, lines) => {
    expect(splitRenderLines(html)).toEqual(lines);
  });

  it("cuts HTML and a tail as it cuts the two joined", () => {
    const htmls = [
      ...TRICKY_BODIES.map(([, body]) => highlightMarkdown(body)),
      "",
      "<b>a\n",
      "<b>a\n</b>",
      "a <b",
      "<b>a</b>\n\n",
    ];
    for (const html of htmls) {
      for (const tail of ["", ZWSP, "x y", "<i>z</i>", "a\nb", ">"]) {
        expect(splitRenderLinesWithTail(html, tail), JSON.stringify([html, tail])).toEqual(splitRenderLines(html + tail));
      }
    }
  });

  it("replaces only the blocks of changed lines", () => {
    const layer = document.createElement("div");
    let shown: LineRun[] = [];
    const show = (body: string) => {
      const next = [layerLines(body)];
      patchRenderLayer(layer, shown, next);
      shown = next;
      expect(layer.textContent).toBe(body + ZWSP);
    };
    show("one\ntwo\nthree\nfour");
    const [first, second, , fourth] = [...layer.children];
    show("one\ntwo **bold\nthree\nfour");
    expect(layer.children[0]).toBe(first);
    expect(layer.children[1]).not.toBe(second);
    expect(layer.children[3]).toBe(fourth);
    show("one\nthree\nfour");
    show("zero\none\nthree\nfour\n");
    show("");
    layer.append(document.createElement("div"));
    show("rebuilt when the blocks are not the ones shown");
    expect(layer.children).toHaveLength(1);
  });

  // Every body of many random typing runs, each checked against a fresh parse: slow on a loaded machine.
  it("shows each line's block as parsed alone, patched by piece through random edits", { timeout: 90_000 }, () => {
    const cache = new RenderLayerCache();
    const layer = document.createElement("div");
    const alone = document.createElement("div");
    let shown: LineRun[] = [];
    for (const body of typedBodies(11, 60, 8)) {
      const runs = cache.layerLines(body, ZWSP);
      patchRenderLayer(layer, shown, runs);
      shown = runs;
      const lines = layerLines(body);
      expect(layer.children).toHaveLength(lines.length);
      lines.forEach((line, i) => {
        alone.innerHTML = line;
        expect(layer.children[i].innerHTML).toBe(alone.innerHTML);
      });
    }
  });

  describe("the first screen of a mount", () => {
    // Runs of lines named after their body lines, in pieces of two lines and one.
    const body = ["a".repeat(25), "", "b", "c".repeat(10), "d", "e"].join("\n");
    const runs: LineRun[] = [["L0", "L1"], ["L2"], ["L3", "L4"], ["L5"]];

    it.each([
      // rows, columns: lines counted until the rows are filled (a line wraps at `columns`)
      [1, 10, [["L0"]]],
      [3, 10, [["L0"]]],
      [4, 10, [["L0", "L1"]]],
      [5, 10, [["L0", "L1"], ["L2"]]],
      [6, 10, [["L0", "L1"], ["L2"], ["L3"]]],
      [2, 100, [["L0", "L1"]]],
    ])("shows %i rows of %i columns", (rows, columns, shown) => {
      expect(firstScreenRuns(runs, body, { rows, columns })).toEqual(shown);
    });

    it.each([
      ["the body fits", { rows: 9, columns: 10 }],
      ["the screen is not known", { rows: 0, columns: 0 }],
      ["the screen cannot be measured", { rows: NaN, columns: 40 }],
    ])("shows every line when %s", (_case, screen) => {
      expect(firstScreenRuns(runs, body, screen)).toBe(runs);
    });

    it("leaves the layer the same as a whole build once the rest is patched in", () => {
      const long = Array.from({ length: 40 }, (_, n) => `line ${n} with **bold** and [^n${n}]`).join("\n\n");
      const cache = new RenderLayerCache();
      const all = cache.layerLines(long, ZWSP);
      const first = firstScreenRuns(all, long, { rows: 12, columns: 80 });
      expect(first.flat()).toHaveLength(12);
      const layer = document.createElement("div");
      patchRenderLayer(layer, [], first);
      patchRenderLayer(layer, first, all);
      const fresh = document.createElement("div");
      patchRenderLayer(fresh, [], all);
      expect(layer.innerHTML).toBe(fresh.innerHTML);
    });
  });
});
