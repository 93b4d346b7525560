import { Marked } from "marked";
import { describe, expect, it } from "vitest";
import { seededRandom } from "../journal/testing/markdownSamples";
import { lexerShortcuts, mayHoldUnderline } from "./lexerShortcuts";

// The shortcuts only spare the rules a look that could not match: the tokens are those of marked alone.
const options = { gfm: true, breaks: true } as const;
const plain = new Marked(options);
const lheading = (src: string) => (mayHoldUnderline(src) ? false : undefined);
const shortcut = new Marked(options, { tokenizer: { ...lexerShortcuts, lheading } });
const render = (renderer: Marked, markdown: string) => renderer.parse(markdown, { async: false }) as string;

const BLOCK_PIECES = [
  "a", " ", "   ", "\t", "\n", "\n\n", "\r", "\u2028", "\u00a0", "|", ":", "-", "=", "---", "===", "* * *", "_ _ _",
  "> ", "<div>", "</div>", "<!-- x -->", "<p>", "1. ", "- ", "```\n", "    code", "| a | b |\n|---|---|\n| 1 | 2 |",
  "b\n---", "c\n===",
];
const INLINE_PIECES = [
  "a", " ", "  ", "\n", "\\", "\\\n", "*", "**", "_", "__", "`", "``", "~", "~~", "[", "]", "(", ")", "![", "<", ">",
  "<b>", "</b>", "<x@y.z>", "<https://e.x>", "[a](/b)", "[r]", "[r][]", "\n\n[r]: /u", "==", "[^n]", "!", "\u00a0", ".",
];
const ADDRESS_PIECES = ["www.", "WwW.", "http://", "HTTPS://", "ftp://", "x.y", "a.b+c", "@", "d-e.fg", " ", "\n", "_", "<"];

function randomMix(random: () => number, pieces: string[], most: number): string {
  let markdown = "";
  const count = Math.floor(random() * most);
  for (let k = 0; k < count; k++) markdown += pieces[Math.floor(random() * pieces.length)];
  return markdown;
}

describe("lexer shortcuts", () => {
  it.each([
    ["a table", "| a | b |\n| :-- | --: |\n| 1 | 2 |"],
    ["a table whose header starts with a line separator", "\u2028| a |\n|---|\n| 1 |"],
    ["setext headings", "Title\n===\n\nSub\n---\ntext"],
    ["a dash line after a blank-looking line", "text\n \u00a0\n---"],
    ["rules, quotes and HTML", "---\n> quote\n\n<div>\nblock\n</div>\n\n* * *"],
  ])("leave %s as marked reads it", (_name, markdown) => {
    expect(render(shortcut, markdown)).toBe(render(plain, markdown));
  });

  it.each([
    ["block marks", BLOCK_PIECES, 14, 20_000],
    ["addresses", ADDRESS_PIECES, 10, 5_000],
    ["inline marks", INLINE_PIECES, 16, 10_000],
  ] as const)("leave random mixes of %s as marked reads them", (_name, pieces, most, runs) => {
    const random = seededRandom(7);
    for (let i = 0; i < runs; i++) {
      const markdown = randomMix(random, [...pieces], most);
      expect(render(shortcut, markdown), JSON.stringify(markdown)).toBe(render(plain, markdown));
    }
  });
});
