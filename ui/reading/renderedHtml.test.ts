// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { seededRandom } from "../journal/testing/markdownSamples";
import { boundHtmlDepth } from "./htmlDepthBound";
import { noteRefHtml, sanitizeRenderedHtml } from "./renderedHtml";
import { sanitizeEntryHtml } from "./sanitizeEntryHtml";

// HTML as the renderer writes it from an entry without raw HTML: blocks of inline content made of
// texts (with its escapes, and with characters the parser reads otherwise) and references (some of
// whose ids the sanitiser changes), inside emphasis, highlights and links.
const TEXTS = ["word", "two words ", " ", "\n", "&amp;", "&lt;", "&gt;", "&quot;", "&#39;", "\u00a0", "&copy;", "&foo;", "\u0001", "\r", "\uD83D"];
const REFS = [noteRefHtml("n"), noteRefHtml("m"), noteRefHtml("a-->b"), noteRefHtml('q"<&>')];
const INLINE_TAGS = [["<em>", "</em>"], ["<strong>", "</strong>"], ["<mark>", "</mark>"], ['<a href="https://e.x">', "</a>"]];
const BLOCKS = [
  ["<p>", "</p>\n"],
  ["<h1>", "</h1>\n"],
  ["<ul>\n<li>", "</li>\n</ul>\n"],
  ["<table>\n<thead>\n<tr>\n<th>", "</th>\n</tr>\n</thead>\n<tbody><tr>\n<td>1</td>\n</tr>\n</tbody></table>\n"],
];

function randomInline(random: () => number, depth: number): string {
  let html = "";
  const count = Math.floor(random() * 6);
  for (let k = 0; k < count; k++) {
    const kind = random();
    const pick = <T,>(list: T[]) => list[Math.floor(random() * list.length)];
    if (kind < 0.45) html += pick(TEXTS);
    else if (kind < 0.75) html += pick(REFS);
    else if (kind < 0.9 && depth < 2) {
      const [open, close] = pick(INLINE_TAGS);
      html += open + randomInline(random, depth + 1) + close;
    } else html += "<br>";
  }
  return html;
}

describe("sanitising the renderer's own HTML", () => {
  it("gives what sanitising it whole gives", () => {
    const random = seededRandom(11);
    for (let i = 0; i < 300; i++) {
      let html = "";
      const blocks = 1 + Math.floor(random() * 3);
      for (let k = 0; k < blocks; k++) {
        const [open, close] = BLOCKS[Math.floor(random() * BLOCKS.length)];
        html += open + randomInline(random, 0) + close;
      }
      expect(sanitizeRenderedHtml(html, boundHtmlDepth), JSON.stringify(html)).toBe(sanitizeEntryHtml(boundHtmlDepth(html)));
    }
  });
});
