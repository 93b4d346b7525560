// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { highlightMarkdown } from "./highlightMarkdown";

function layer(body: string): HTMLDivElement {
  const div = document.createElement("div");
  div.innerHTML = highlightMarkdown(body);
  return div;
}

describe("render layer text equals the body", () => {
  const bodies: [string, string][] = [
    ["plain prose", "Just a line.\nAnd another."],
    ["html-like text", "a < b && c > d <b>not bold</b> &amp; \"quoted\""],
    ["code span inside a closed fence", "before\n```js\nconst a = `x` + 1;\n```\nafter `tick` **b**"],
    ["code span inside an unclosed fence", "text\n```\nlet s = `y`;\n*not italic*"],
    ["code span in the fence's info text", "```a `b` c\nbody\n```"],
    ["code span inside an image caption", "![a `cap` b](photo_001.jpg) tail `c`"],
    ["code span inside an image target", "![x](a`b`c) and `d`"],
    ["escapes inside code and fences", "`a\\*b`\n```\n\\_x\\_\n```\n\\# no heading"],
    ["note id with emphasis characters", "Text[^a_b_c] and [^x*y*] [^p==q==] [^r~~s~~]\n\n[^a_b_c]: note _one_\n[^x*y*]: two"],
    ["note id with a quote and a code span", 'See [^say"hi"] and [^`k`].\n\n[^say"hi"]: quoted'],
    ["note id spanning a line break", "[^a\nb]: c\n[^d\ne] f"],
    ["link inside a note id", "[^x [a](b)]: y and [^z](q)"],
    ["misnested emphasis and links", "**a [b** c](x) ==d *e== f* ~~g [h~~](i)"],
    ["headings, lists and numbers", "# One\n## Two **b**\n#### four\n- item *it*\n10. ten\n* star\n+ plus"],
    ["unclosed marks", "**bold to the end\n*italic to the end\n==mark to the end\n~~struck\n__plain"],
    ["fence on the last line", "text\n```"],
    ["empty fenced block", "```\n```\nafter"],
    ["carriage returns and NUL-free controls", "a\r\nb\rc\u0001d\u2028e"],
    ["placeholder-shaped text", "\u00001\u0000 and \u00000\u0000 `x`"],
    ["astral characters", "emoji 😀 **bold 😀** `😀`"],
    ["trailing line break", "last line\n"],
    ["empty body", ""],
  ];

  it.each(bodies)("%s", (_name, body) => {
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
