// @vitest-environment jsdom
import { Marked } from "marked";
import { describe, expect, it } from "vitest";
import { renderEntryHtml } from "./markdownRenderer";
import { boundNesting, MAX_INDENT_COLUMNS, MAX_LINE_MARKS } from "./nestingBound";

const depthOf = (html: string, tag: string) => {
  const doc = new DOMParser().parseFromString(html, "text/html");
  let deepest = 0;
  for (const element of doc.querySelectorAll(tag)) {
    let depth = 0;
    for (let at: Element | null = element; at; at = at.parentElement) if (at.tagName === tag.toUpperCase()) depth++;
    deepest = Math.max(deepest, depth);
  }
  return deepest;
};

describe("boundNesting", () => {
  it.each([
    ["a short list", "- one\n  - two\n    - three"],
    ["quotes and numbers within the bound", "> > 1. - x"],
    ["a thematic break of dashes", "- - -"],
    ["deep indentation inside a fence", `\`\`\`\n${" ".repeat(60)}code\n\`\`\``],
    ["marks without blanks after them", `${"-".repeat(50)}x ${">".repeat(3)}`],
    ["code indented far past the bound", `${" ".repeat(100)}code\n${"\t".repeat(20)}more`],
  ])("leaves %s as written", (_name, markdown) => {
    expect(boundNesting(markdown)).toBe(markdown);
  });

  it.each([
    ["bullets", `${"- ".repeat(30)}x`, `${"- ".repeat(MAX_LINE_MARKS)}x`],
    ["quotes", `${"> ".repeat(30)}deep`, `${"> ".repeat(MAX_LINE_MARKS)}deep`],
    ["mixed marks", `${"> 1. * ".repeat(10)}y`, `${"> 1. * ".repeat(2)}> 1. y`],
    ["indentation", `${" ".repeat(100)}- far`, `${" ".repeat(MAX_INDENT_COLUMNS)}- far`],
    ["tabs", `${"\t".repeat(20)}- x`, `${" ".repeat(MAX_INDENT_COLUMNS)}- x`],
  ])("holds %s to the bound", (_name, markdown, bounded) => {
    expect(boundNesting(markdown)).toBe(bounded);
  });
});

// Indentation opens nothing that nests unless a mark follows it: code shows as marked shows it.
describe("rendering deep indentation as marked does", () => {
  const marked = new Marked({ gfm: true, breaks: true });
  it.each([
    ["a code line indented six levels", `${" ".repeat(28)}deep code`],
    ["a code block with lines at several depths", `    if (a) {\n${" ".repeat(28)}b();\n${"\t".repeat(9)}c();\n    }`],
    ["code in a nested list", `- one\n  - two\n${" ".repeat(36)}code`],
    ["a list nested ten levels by four", Array.from({ length: 10 }, (_, i) => `${" ".repeat(4 * i)}- level ${i}`).join("\n")],
  ])("%s", (_name, markdown) => {
    expect(renderEntryHtml(markdown)).toBe(marked.parse(markdown, { async: false }));
  });
});

describe("rendering deeply nested entries", () => {
  it.each([
    ["a list nested 10,000 deep", `${"- ".repeat(10_000)}the bottom`, "ul"],
    ["a quote nested 10,000 deep", `${"> ".repeat(10_000)}the bottom`, "blockquote"],
    ["numbered items nested 5,000 deep", `${"1. ".repeat(5_000)}the bottom`, "ol"],
  ])("renders %s with its text and bounded nesting", (_name, markdown, tag) => {
    const html = renderEntryHtml(markdown);
    expect(html).toContain("the bottom");
    expect(depthOf(html, tag)).toBe(MAX_LINE_MARKS);
  });

  it("renders a list indented step by step over hundreds of lines", () => {
    const markdown = Array.from({ length: 400 }, (_, i) => `${" ".repeat(2 * i)}- item ${i}`).join("\n");
    const html = renderEntryHtml(markdown);
    expect(html).toContain("item 399");
    expect(depthOf(html, "ul")).toBeLessThanOrEqual(MAX_INDENT_COLUMNS / 2 + 1);
  });
});
