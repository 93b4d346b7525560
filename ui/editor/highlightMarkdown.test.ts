// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { highlightMarkdown } from "./highlightMarkdown";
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
