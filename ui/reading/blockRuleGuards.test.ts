import { Marked } from "marked";
import { describe, expect, it } from "vitest";
import { seededRandom } from "../journal/testing/markdownSamples";
import { blockRuleGuards, mayHoldUnderline } from "./blockRuleGuards";

// The guards only spare the rules a look that could not match: the tokens are those of marked alone.
const options = { gfm: true, breaks: true } as const;
const unguarded = new Marked(options);
const lheading = (src: string) => (mayHoldUnderline(src) ? false : undefined);
const guarded = new Marked(options, { tokenizer: { ...blockRuleGuards, lheading } });
const render = (renderer: Marked, markdown: string) => renderer.parse(markdown, { async: false }) as string;

const BLOCK_PIECES = [
  "a", " ", "   ", "\t", "\n", "\n\n", "\r", "\u2028", "\u00a0", "|", ":", "-", "=", "---", "===", "* * *", "_ _ _",
  "> ", "<div>", "</div>", "<!-- x -->", "<p>", "1. ", "- ", "```\n", "    code", "| a | b |\n|---|---|\n| 1 | 2 |",
  "b\n---", "c\n===",
];

describe("block rule guards", () => {
  it.each([
    ["a table", "| a | b |\n| :-- | --: |\n| 1 | 2 |"],
    ["a table whose header starts with a line separator", "\u2028| a |\n|---|\n| 1 |"],
    ["setext headings", "Title\n===\n\nSub\n---\ntext"],
    ["a dash line after a blank-looking line", "text\n \u00a0\n---"],
    ["rules, quotes and HTML", "---\n> quote\n\n<div>\nblock\n</div>\n\n* * *"],
  ])("leave %s as marked reads it", (_name, markdown) => {
    expect(render(guarded, markdown)).toBe(render(unguarded, markdown));
  });

  it("leave random mixes of block marks as marked reads them", () => {
    const random = seededRandom(7);
    for (let i = 0; i < 20_000; i++) {
      let markdown = "";
      const count = Math.floor(random() * 14);
      for (let k = 0; k < count; k++) markdown += BLOCK_PIECES[Math.floor(random() * BLOCK_PIECES.length)];
      expect(render(guarded, markdown), JSON.stringify(markdown)).toBe(render(unguarded, markdown));
    }
  });
});
