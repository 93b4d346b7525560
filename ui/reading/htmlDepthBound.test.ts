// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { boundHtmlDepth, MAX_HTML_DEPTH } from "./htmlDepthBound";
import { renderEntryHtml } from "./markdownRenderer";

const deepestElement = (html: string) => {
  const doc = new DOMParser().parseFromString(html, "text/html");
  let deepest = 0;
  for (const element of doc.body.querySelectorAll("*")) {
    let depth = 0;
    for (let at: Element | null = element; at && at !== doc.body; at = at.parentElement) depth++;
    deepest = Math.max(deepest, depth);
  }
  return deepest;
};

const over = MAX_HTML_DEPTH + 100;

describe("boundHtmlDepth", () => {
  // Each holds more tags than the bound, none of them nesting that deep.
  it.each([
    ["an inline SVG of many self-closing shapes", `<svg>${'<path d="M0 0"/>'.repeat(over)}</svg>`],
    ["list items and paragraphs left open", `<ul>${"<li><p>item".repeat(over)}</ul>`],
    ["table rows and cells left open", `<table>${"<tr><td>cell".repeat(over)}</table>`],
    ["elements held as text", `<textarea>${"<div>".repeat(over)}</textarea><title>${"<b>".repeat(over)}</title>`],
    ["comments and a doctype", `<!DOCTYPE html><!-- ${"<div>".repeat(over)} --><!--><!---><p>after</p>`],
    ["tags inside quoted attributes", `${'<span title="<div>" data-x=\'<div>\'>'.repeat(MAX_HTML_DEPTH / 2 + 10)}x`],
    ["siblings closed as they go", '<div class="a"><b>bold</b><br><img src="x.png"></div>'.repeat(over)],
    ["a tag left unfinished at the end", `${"<div>".repeat(10)}<span title="never closed`],
  ])("leaves %s as it was", (_name, html) => {
    expect(boundHtmlDepth(html)).toBe(html);
  });

  it("drops the tags past the bound and keeps what they hold, in order", () => {
    const html = `${"<div>".repeat(over)}<b>deep</b><br>text${"</div>".repeat(over)}<p>after</p>`;
    const bounded = boundHtmlDepth(html);
    expect(bounded).toBe(`${"<div>".repeat(MAX_HTML_DEPTH)}deep<br>text${"</div>".repeat(MAX_HTML_DEPTH)}<p>after</p>`);
  });

  it("counts an end tag that closes several elements as closing them all", () => {
    const html = `${"<div>".repeat(MAX_HTML_DEPTH - 1)}<span></div><i><i>x`;
    expect(boundHtmlDepth(html)).toBe(html);
  });
});

describe("rendering entries of deeply nested HTML", () => {
  it.each([
    ["blocks", (depth: number) => `${"<div>".repeat(depth)}the bottom${"</div>".repeat(depth)}`],
    ["quotes with a line per level", (depth: number) => `${"<blockquote>\n".repeat(depth)}the bottom\n`],
    ["inline elements in a paragraph", (depth: number) => `Text ${"<em>".repeat(depth)}the bottom${"</em>".repeat(depth)}`],
  ])("renders %s 2,000 deep with their text and bounded nesting", (_name, make) => {
    const html = renderEntryHtml(make(2_000));
    expect(html).toContain("the bottom");
    expect(deepestElement(html)).toBeLessThanOrEqual(MAX_HTML_DEPTH + 1);
  });
});
