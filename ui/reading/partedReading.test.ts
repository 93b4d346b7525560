// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { laterParts, planReading, readingHtml, readingParts, type NotesView } from "./partedReading";

const SIZES = { partChars: 40, wholeUpTo: 60 };
const PHOTOS = new Map([["a.jpg", "blob:photo-a"]]);

// The page a plan shows once all of its parts are in.
function shownInParts(body: string, notesView: NotesView): { html: string; parts: number } {
  const plan = planReading(body, PHOTOS, notesView, SIZES);
  const page = document.createElement("div");
  page.innerHTML = plan.firstHtml;
  for (const nodes of laterParts(plan)) page.append(nodes);
  return { html: page.innerHTML, parts: plan.rest.length + 1 };
}

function shownWhole(body: string, notesView: NotesView): string {
  const page = document.createElement("div");
  page.innerHTML = readingHtml(body, PHOTOS, notesView);
  return page.innerHTML;
}

const BODIES: Record<string, string> = {
  paragraphs: "First ==bright== day.[^a]\n\nSecond *one* with a [link](https://x.org).\n\nThird.\n\n[^a]: A note.\n",
  "fence with blank lines and note marks inside": "Before.\n\n```\ncode [^a]\n\n\nstill code\n\n- not a list\n```\n\nAfter.[^a]\n\n~~~~\n~~~\n\nin tilde\n~~~~\n\nEnd.\n\n[^a]: Only note.",
  "loose and nested lists": "- one[^n]\n\n- two\n\n  more of two\n\n      code in two\n\n1. first\n\n2) other\n\n* * *\n\nText after.[^n]\n\n[^n]: First.\n[^n]: Second.",
  "notes sharing ids, defined between parts": "A.[^x] B.[^y]\n\n[^x]: Ex.\n\nC.[^x][^y]\n\n> Quote.[^y]\n\n[^y]: Why.\n\n# Heading[^x]\n\nLast.[^z]",
  "headings without blank lines": "## Day\nWoke early[^a].\nThe river.\n## Day\n- a list\n# Next\n> quote\n### Three\nTitle\n===\n#not a heading\n\n[^a]: Note.",
  "note definitions without blank lines": "Text[^a] and[^b] more.[^c]\n\n[^a]: A.\n[^a]: A2.\n[^b]: B.\nLine[^b]\n[^a]: A.\n[^b]: B.\n- item[^c]\n[^c]: C.\n> quote[^a]\n[^a]: Again.\nLine one\n[^b]: B2.\n[^zz]: Unused.",
  photos: "![](a.jpg)\n\n![](gone.jpg)\n\nText under ![](a.jpg) a photo.\n\nMore text to reach the size of several parts.\n\nEnd.",
  "line endings of every kind": "One line of text.\r\n\r\nTwo lines[^a].\r\nOf text.\r\rThree.\r\n\r\n```\r\nx\r\n\r\ny\r\n```\r\n\r\n[^a]: Crlf note.",
};

describe("an entry shown in parts", () => {
  it.each(Object.entries(BODIES).flatMap(([name, body]) => (["inline", "traditional"] as const).map((view) => [name, view, body] as const)))(
    "%s (%s notes) shows in parts what it shows whole",
    (_name, view, body) => {
      const parted = shownInParts(body, view);
      expect(parted.parts).toBeGreaterThan(1);
      expect(parted.html).toBe(shownWhole(body, view));
    },
  );

  it("cuts only where a block cannot run on", () => {
    const parts = readingParts(BODIES["fence with blank lines and note marks inside"], SIZES) ?? [];
    expect(parts.join("")).toBe(BODIES["fence with blank lines and note marks inside"]);
    expect(parts.some((part) => part.startsWith("in tilde") || part.startsWith("still code"))).toBe(false);
    const lists = readingParts(BODIES["loose and nested lists"], { partChars: 1, wholeUpTo: 1 }) ?? [];
    expect(lists.map((part) => part.slice(0, 6))).toEqual(["- one[", "Text a", "[^n]: ", "[^n]: "]);
    const headings = readingParts(BODIES["headings without blank lines"], { partChars: 1, wholeUpTo: 1 }) ?? [];
    expect(headings.map((part) => part.slice(0, 5))).toEqual(["## Da", "## Da", "# Nex", "### T", "[^a]:"]);
    const definitions = readingParts(BODIES["note definitions without blank lines"], { partChars: 1, wholeUpTo: 1 }) ?? [];
    expect(definitions.map((part) => part.split("\n")[0])).toEqual(["Text[^a] and[^b] more.[^c]", "[^a]: A.", "[^a]: A2.", "[^b]: B."]);
  });

  it.each([
    ["a small body", "Short.\n\nBody.", { partChars: 1, wholeUpTo: 100 }],
    ["raw HTML", "<div>\n\nopen across\n\n</div>\n\nText that is long enough.", SIZES],
    ["a link defined further on", "See [the page][p].\n\nText long enough for parts.\n\n[p]: https://x.org", SIZES],
  ])("renders %s whole", (_name, body, sizes) => {
    expect(readingParts(body, sizes)).toBeNull();
    const plan = planReading(body, PHOTOS, "traditional", sizes);
    expect(plan.rest).toEqual([]);
    expect(plan.firstHtml).toBe(readingHtml(body, PHOTOS, "traditional"));
  });

  it("shows the same again when a plan is run twice", () => {
    const plan = planReading(BODIES["notes sharing ids, defined between parts"], PHOTOS, "traditional", SIZES);
    const run = () => [...laterParts(plan)].map((nodes) => Array.from(nodes.childNodes, (node) => node.textContent).join("")).join("");
    expect(run()).toBe(run());
    expect(run()).toContain("Why.");
  });
});
