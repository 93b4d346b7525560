import { describe, expect, it } from "vitest";
import { markdownToPlain } from "./plainText";
import { randomMarkdown, seededRandom } from "./testing/markdownSamples";

// The reduction as it was written first, one regular expression per rule: the passes that replaced
// it must give the same text for every input.
const REFERENCE_RULES: ReadonlyArray<[RegExp, string]> = [
  [/!\[.*?\]\(.*?\)/g, ""],
  [/^\[\^[^\]]*\]:.*$/gm, ""],
  [/\[\^[^\]]*\](?!:)/g, ""],
  [/\[([^\]]+)\]\([^)]+\)/g, "$1"],
  [/^((?:[ \t]*>)*[ \t]*)#{1,6}\s+/gm, "$1"],
  [/^ {0,3}([-*_])( *\1){2,} *$/gm, ""],
  [/==/g, ""],
  [/[*_~`]{1,3}/g, ""],
  [/^\s*[-*+]\s+/gm, ""],
  [/^\s*\d+\.\s+/gm, ""],
  [/^([ \t]*)(?:>[ \t]?)+/gm, "$1"],
  [/\\([^\n])/g, "$1"],
  [/\\\n/g, "\n"],
  [/https?:\/\/\S+/g, ""],
  [/\n{2,}/g, "\n"],
];

function referencePlain(markdown: string): string {
  let text = markdown;
  for (const [pattern, replacement] of REFERENCE_RULES) text = text.replace(pattern, replacement);
  return text.trim();
}

describe("markdownToPlain against the rules it was first written as", () => {
  it.each([
    ["images on one line, one unclosed", "a ![x](y) b ![z c ![w](v)"],
    ["an image whose target runs past the line end", "![a](b\nc) ![d](e)"],
    ["a definition head whose id spans lines", "[^a\nb]: text\nafter"],
    ["a definition after a carriage return", "x\r[^n]: gone\ry"],
    ["references, one left open", "a[^1] b[^2]: c [^3"],
    ["links with empty text or target", "[](x) [a]() [b](c) [[d](e)"],
    ["bullets after blank lines", "\n\n  \n- one\n\n\n* two\n+three\n"],
    ["numbers after blank lines", "\n\n1. one\n\n 22. two\n3.three"],
    ["a marker followed by a blank line", "- \n- x\n"],
    ["quoted headings", "> > ## Title\n>#not\n####### seven"],
    ["thematic breaks", "- - -\n***\n_ _ _ x"],
    ["unicode line separators", "a\u2028- b\u2029![c](d)\u2028[^e]: f"],
  ])("%s", (_name, markdown) => {
    expect(markdownToPlain(markdown)).toBe(referencePlain(markdown));
  });

  it("gives the same text for random mixes of marks", () => {
    const random = seededRandom(22);
    for (let i = 0; i < 20_000; i++) {
      const markdown = randomMarkdown(random);
      expect(markdownToPlain(markdown), JSON.stringify(markdown)).toBe(referencePlain(markdown));
    }
  });

  it.each([
    ["a long unpunctuated line", "word ".repeat(5000), "word ".repeat(5000).trim()],
    ["many blank lines before a bullet", `${"\n".repeat(5000)}- last`, "last"],
    ["a run of unclosed brackets", `${"[".repeat(5000)}x`, `${"[".repeat(5000)}x`],
    ["a run of unclosed references", `${"[^".repeat(3000)}x`, `${"[^".repeat(3000)}x`],
    ["a deep quote", `${"> ".repeat(3000)}deep`, "deep"],
    ["a deep list, which is no rule", `${"- ".repeat(3000)}x`, `${"- ".repeat(2999)}x`],
  ])("reduces %s", (_name, markdown, plain) => {
    expect(markdownToPlain(markdown)).toBe(plain);
  });
});
