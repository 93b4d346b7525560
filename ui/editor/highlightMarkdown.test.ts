// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { highlightPieces } from "./highlightCuts";
import { highlightMarkdown } from "./highlightMarkdown";
import { typedBodies } from "./testing/randomBodies";
import { TRICKY_BODIES } from "./testing/trickyBodies";

function layer(body: string): HTMLDivElement {
  const div = document.createElement("div");
  div.innerHTML = highlightMarkdown(body);
  return div;
}

describe("render layer text equals the body", () => {

  it.each(TRICKY_BODIES)("%s", (_name, body) => {
    // NUL cannot exist in an HTML document; it stands as U+FFFD, one code unit like the original.
    expect(layer(body).textContent).toBe(body.replace(/\0/g, "\uFFFD"));
  });
});

describe("render layer styling", () => {
  it("styles nothing inside a fenced block", () => {
    const div = layer("```\n`a` **b** [l](u) ![i](p)\n```");
    const block = div.querySelector(".md-code-block")!;
    expect(block.textContent).toBe("`a` **b** [l](u) ![i](p)\n");
    expect(block.querySelector("code, strong, .md-link, .md-mark")).toBeNull();
  });

  it("turns an unclosed fence into a code block to the end of the text", () => {
    const div = layer("a\n```\n# not a heading\n- no list");
    expect(div.querySelector(".md-code-block")!.textContent).toBe("# not a heading\n- no list");
    expect(div.querySelector(".md-heading, .md-list-mark")).toBeNull();
  });

  it("keeps code spans styled inside an image caption", () => {
    const div = layer("![a `c` b](x.jpg)");
    expect(div.querySelector(".md-link code")!.textContent).toBe("c");
  });

  it("gives note markers and definition lines the plain note id", () => {
    const div = layer("A[^a_b] B[^q\"t].\n\n[^a_b]: the note\n[^n]: the _note_");
    const markers = [...div.querySelectorAll(".md-fn-marker")].map((e) => e.getAttribute("data-note-id"));
    expect(markers).toEqual(["a_b", 'q"t']);
    const defs = div.querySelectorAll(".md-fn-defline");
    expect([...defs].map((e) => e.getAttribute("data-note-id"))).toEqual(["a_b", "n"]);
    expect(defs[1].querySelector(".md-fn-def em")!.textContent).toBe("note");
  });

  it.each([
    ["**word and more", "strong", "word and more", 1],
    ["* item to the end", "em", " item to the end", 1],
    ["__word plain", "strong", null, 0],
  ])("unclosed emphasis %s", (body, tag, text, marks) => {
    const div = layer(body);
    expect(div.querySelector(tag)?.textContent ?? null).toBe(text);
    expect(div.querySelectorAll(".md-mark").length).toBe(marks);
  });

  it.each([
    ["### three", true],
    ["#### four", false],
    ["#no blank", false],
  ])("heading line %s", (body, isHeading) => {
    expect(layer(body).querySelector(".md-heading") !== null).toBe(isHeading);
  });

  it("needs a blank after a definition's colon", () => {
    expect(layer("[^n]:text").querySelector(".md-fn-defline, .md-fn-marker")).toBeNull();
    expect(layer("[^n]: text").querySelector(".md-fn-defline")).not.toBeNull();
  });

  it("marks list lines but not star or plus lines", () => {
    const div = layer("- a\n1. b\n* c\n+ d");
    expect([...div.querySelectorAll(".md-list-mark")].map((e) => e.textContent)).toEqual(["- ", "1. "]);
  });

  it("shows escapes as escape spans also inside code", () => {
    const div = layer("`a\\*b` \\_");
    expect([...div.querySelectorAll(".md-escape")].map((e) => e.textContent)).toEqual(["\\*", "\\_"]);
    expect(div.querySelector("em")).toBeNull();
  });
});

describe("highlighting a long body in pieces", () => {
  // Bodies this short are highlighted in one piece; cut at every point the cuts allow, their pieces
  // must give the same HTML.
  it("gives the whole body's HTML wherever the cuts fall", () => {
    const prose = "Words and [a link](x) and a note[^n] > quoted <b>tag</b> 2 - 3 #4 `c` end ";
    const bodies = [...TRICKY_BODIES.map(([, body]) => body), prose.repeat(8), ...typedBodies(11, 200, 4)];
    for (const body of bodies) {
      const whole = highlightMarkdown(body);
      for (const length of [1, 6, 40]) expect(highlightPieces(body, length).map(highlightMarkdown).join("")).toBe(whole);
    }
  });

  it.each([
    ["after a line once the brackets before it close", "a [b\nc](d)\ne\n", ["a [b\nc](d)\n", "e\n"]],
    ["inside a line, after a blank, before plain text", "one two [^n] three", ["one ", "two [^n] ", "three"]],
    ["never after a fence line", "```\na\nb\n", ["```\na\nb\n"]],
    ["after a fenced block once it closes", "```\na\n```\nb\nc\n", ["```\na\n```\nb\n", "c\n"]],
    ["never after a fence that only looks closed", "```\na\n````\n```x\nb\n", ["```\na\n````\n```x\nb\n"]],
    ["never inside a heading or after an emphasis mark", "# a b\nc *d e f", ["# a b\n", "c *d e f"]],
    ["never before a list marker or a number", "x -y 2z", ["x -y 2z"]],
    ["never inside a definition that began a line before", "[^a\nb]: c d", ["[^a\nb]: c d"]],
  ])("cuts %s", (_name, body, pieces) => {
    expect(highlightPieces(body, 1)).toEqual(pieces);
  });
});
