// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import {
  laterParts,
  PARAGRAPH_GOES_ON,
  PARAGRAPH_RUNS_ON,
  PART_CLASS,
  planReading,
  readingHtml,
  showsInParts,
  type NotesView,
  type PartSizes,
} from "./partedReading";

const SIZES = { partChars: 40, wholeUpTo: 60 };
const PHOTOS = new Map([["a.jpg", "blob:photo-a"]]);

// The page a plan shows once all of its parts are in, without the blocks that hold the parts, and
// how many steps brought them.
function shownInParts(body: string, notesView: NotesView, sizes: PartSizes = SIZES): { html: string; parts: number } {
  const plan = planReading(body, PHOTOS, notesView, sizes);
  const page = document.createElement("div");
  page.innerHTML = plan.firstHtml;
  let parts = 1;
  for (const _added of laterParts(plan, page)) parts++;
  for (const part of Array.from(page.querySelectorAll(`.${PART_CLASS}`))) part.replaceWith(...Array.from(part.childNodes));
  return { html: page.innerHTML, parts };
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
  "underlines far below their text": "one\ntwo\nthree\nfour\nfive\nsix\nseven\n===\n\na\n***\nb\nc\nd\ne\nf\n---\ng\nh\n- i\nj\nk\nl\nm\n===\n" + "x\n".repeat(30) + "---\n",
  "lines of marks": "===\n".repeat(40) + "---\n".repeat(20) + "a\n-\n".repeat(20) + "````;\n````\n".repeat(10),
  photos: "![](a.jpg)\n\n![](gone.jpg)\n\nText under ![](a.jpg) a photo.\n\nMore text to reach the size of several parts.\n\nEnd.",
  "line endings of every kind": "One line of text.\r\n\r\nTwo lines[^a].\r\nOf text.\r\rThree.\r\n\r\n```\r\nx\r\n\r\ny\r\n```\r\n\r\n[^a]: Crlf note.",
  "tabs opening lines": "\tindented code\n\n-\tlist\n\t\tnested text\n\n> quote\n\ttab\n\ntext\n\tmore\n",
};

// Random entries of the blocks the lexer reads differently by what stands around them.
const PIECES = [
  "Plain words here.", "A [link](https://x.org) and `code`.", "==marked== text[^a]", "[^a]: A note.", "[^b]: Bee.",
  "# Heading", "## Day", "===", "---", "-", "***", "> quoted", "- item", "1. first", "2) second", "    indented",
  "```", "~~~", "| a | b |", "|---|---|", "a | b", "", "", "text  ", "back\\", "*open em", "[open bracket",
];

function randomBodies(count: number, seed: number): string[] {
  let state = seed;
  const random = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
  return Array.from({ length: count }, () => {
    const lines = Array.from({ length: 5 + Math.floor(random() * 40) }, () => PIECES[Math.floor(random() * PIECES.length)]);
    return lines.join("\n") + (random() < 0.5 ? "\n" : "");
  });
}

describe("an entry shown in parts", () => {
  it.each(Object.entries(BODIES).flatMap(([name, body]) => (["inline", "traditional"] as const).map((view) => [name, view, body] as const)))(
    "%s (%s notes) shows in parts what it shows whole",
    (_name, view, body) => {
      const parted = shownInParts(body, view);
      expect(parted.parts).toBeGreaterThan(1);
      expect(parted.html).toBe(shownWhole(body, view));
    },
  );

  it("shows random mixes of blocks in parts of any length as it shows them whole", () => {
    const bodies = randomBodies(40, 7);
    for (const [n, body] of bodies.entries()) {
      const sizes = { partChars: [1, 5, 23, 80][n % 4], wholeUpTo: 0 };
      for (const view of ["inline", "traditional"] as const) {
        expect({ body, view, html: shownInParts(body, view, sizes).html }).toEqual({ body, view, html: shownWhole(body, view) });
      }
    }
  }, 120_000);

  it.each([
    ["a small body", "Short.\n\nBody.", { partChars: 1, wholeUpTo: 100 }],
    ["raw HTML", "<div>\n\nopen across\n\n</div>\n\nText that is long enough.", SIZES],
    ["a link defined further on", "See [the page][p].\n\nText long enough for parts.\n\n[p]: https://x.org", SIZES],
  ])("renders %s whole", (_name, body, sizes) => {
    expect(showsInParts(body, sizes)).toBe(false);
    const plan = planReading(body, PHOTOS, "traditional", sizes);
    expect(plan.more).toBe(false);
    expect(plan.firstHtml).toBe(readingHtml(body, PHOTOS, "traditional"));
  });

  it("shows the same again when a plan is run twice", () => {
    const plan = planReading(BODIES["notes sharing ids, defined between parts"], PHOTOS, "traditional", SIZES);
    const run = () => {
      const page = document.createElement("div");
      for (const _added of laterParts(plan, page));
      return page.innerHTML;
    };
    expect(run()).toBe(run());
    expect(run()).toContain("Why.");
  });
});

describe("a paragraph too long for one part", () => {
  // Pieces as long as those the renderer reads a paragraph of a whole entry in, so that a long
  // paragraph is read in the same pieces either way.
  const SIZES_OF_PAGE = { partChars: 16_384, pieceChars: 16_384, wholeUpTo: 60 };
  // Paragraphs that read as one, written as one: the edge between two parts of it stands where a
  // line break or a blank stood.
  const joined = (html: string) =>
    html
      .replace(/<br>\n?/g, "")
      .replace(/<\/p>\n?<p class="[^"]*">/g, "")
      .replace(/<p class="[^"]*">/g, "<p>");

  it.each([
    ["lines of links and marks", "A line with [a link](https://example.com/page), *some emphasis* and ==a highlight==.\n".repeat(1200)],
    ["one line of code spans that do not close", "a `b ``c ".repeat(9000)],
    ["one line of links broken by a backtick", "[not a `link](/foo`) ".repeat(4000)],
  ])("%s shows as paragraphs that read as one", (_name, body) => {
    const parted = shownInParts(body, "inline", SIZES_OF_PAGE);
    expect(parted.parts).toBeGreaterThan(2);
    const page = document.createElement("div");
    page.innerHTML = parted.html;
    const paragraphs = Array.from(page.querySelectorAll("p"));
    expect(paragraphs.length).toBe(parted.parts);
    expect(paragraphs.slice(0, -1).every((p) => p.classList.contains(PARAGRAPH_RUNS_ON))).toBe(true);
    expect(paragraphs.slice(1).every((p) => p.classList.contains(PARAGRAPH_GOES_ON) && p.firstChild?.nodeName !== "BR")).toBe(true);
    expect(joined(parted.html)).toBe(joined(shownWhole(body, "inline")));
  });

  it("places each note after the part of the paragraph that refers to it, and lists footnotes in steps", () => {
    const refs = Array.from({ length: 1500 }, (_, n) => `A thought that I had on day ${n}.[^n${n}] `).join("");
    const definitions = Array.from({ length: 1500 }, (_, n) => `[^n${n}]: Note ${n}.\n`).join("");
    const body = `${refs}\n\n${definitions}`;
    const inline = document.createElement("div");
    inline.innerHTML = shownInParts(body, "inline", SIZES_OF_PAGE).html;
    const asides = Array.from(inline.querySelectorAll("aside"));
    expect(asides.map((aside) => aside.textContent)).toEqual(Array.from({ length: 1500 }, (_, n) => `Note ${n}.`));
    for (const ref of Array.from(inline.querySelectorAll("sup.entry-note-ref"))) {
      const id = ref.getAttribute("data-note-id")!;
      let next = ref.closest("p")!.nextElementSibling;
      while (next?.tagName === "ASIDE" && next.textContent !== `Note ${id.slice(1)}.`) next = next.nextElementSibling;
      expect(next?.tagName).toBe("ASIDE");
    }
    const traditional = shownInParts(body, "traditional", SIZES_OF_PAGE);
    expect(joined(traditional.html)).toBe(joined(shownWhole(body, "traditional")));
  });
});
