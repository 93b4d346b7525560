import { describe, expect, it } from "vitest";
import {
  fencesAllClosed,
  replaceBracketLinks,
  replaceCodeSpanRuns,
  replaceCodeSpans,
  replaceFencedBlocks,
  replaceNoteDefinitions,
  replaceNoteMarkers,
} from "./layerMatchers";
import { random } from "./testing/randomBodies";

// Bodies made of the marks these rules look for, line ends of every kind among them.
const TOKENS = ["```", "````", "```js", "\n", "\n", " \t", "[", "]", "(", ")", "![", "[^", "]:", ": ", "`", "``", "a", "x y", "\r", "\u2028", "\u2029", "\0", "[^n]: note\n", "[l](u)", "```\n"];

function bodies(seed: number, count: number): string[] {
  const next = random(seed);
  return Array.from({ length: count }, () => {
    const tokens = TOKENS.filter(() => next() < 0.5);
    let body = "";
    const length = Math.floor(next() * 80);
    while (tokens.length && body.length < length) body += tokens[Math.floor(next() * tokens.length)];
    return body;
  });
}

// Each matcher against the expression it stands for, every capture shown in the result.
const show = (...parts: string[]) => `<${parts.join("|")}>`;
const PAIRS: [string, (text: string) => string, (text: string) => string][] = [
  ["images", (t) => t.replace(/!\[([^\]]*)\]\(([^)]*)\)/g, (m, a: string, b: string) => show(m, a, b)), (t) => replaceBracketLinks(t, "![", show)],
  ["links", (t) => t.replace(/\[([^\]]*)\]\(([^)]*)\)/g, (m, a: string, b: string) => show(m, a, b)), (t) => replaceBracketLinks(t, "[", show)],
  ["note definitions", (t) => t.replace(/^\[\^([^\]]+)\]: (.*)$/gm, (m, a: string, b: string) => show(m, a, b)), (t) => replaceNoteDefinitions(t, show)],
  ["note markers", (t) => t.replace(/\[\^([^\]]+)\](?!:)/g, (m, a: string) => show(m, a)), (t) => replaceNoteMarkers(t, show)],
  ["code spans", (t) => t.replace(/`([^`\n]+)`/g, (_m, a: string) => show(a)), (t) => replaceCodeSpans(t, show)],
  [
    "fenced blocks",
    (t) => t.replace(/^```([^\n]*)\n((?:[^\n]*\n)*?)(```[ \t]*)$/gm, (m, a: string, b: string, c: string) => show(m, a, b, c)),
    (t) => replaceFencedBlocks(t, show),
  ],
];

describe("the render layer's matchers", () => {
  it.each(PAIRS)("match %s as their expression does", (_name, expression, matcher) => {
    for (const body of bodies(5, 3000)) expect(matcher(body)).toBe(expression(body));
  });

  it("gives code spans with nothing between them together", () => {
    const runs = (text: string) => replaceCodeSpanRuns(text, (codes) => `<${codes.join(",")}>`);
    expect(runs("`a``b` c `d`\n`e`")).toBe("<a,b> c <d>\n<e>");
    expect(runs("` `` `` `")).toBe("< , , >");
  });

  it.each([
    ["no fence", "text [a](b)", true],
    ["a closed block", "```js\ncode\n```\nafter", true],
    ["an opening alone", "```\ncode", false],
    ["a close of four backticks, which closes nothing", "```\ncode\n````\n", false],
    ["a close after a line separator only", "```\ncode\u2028```\n", false],
    ["a block closed, another opened", "```\na\n```\n```\nb\n", false],
  ])("tell whether every fence closes: %s", (_name, text, closed) => {
    expect(fencesAllClosed(text)).toBe(closed);
  });
});
