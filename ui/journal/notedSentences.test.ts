import { describe, expect, it } from "vitest";
import { foldedText, foldWalk } from "./foldMap";
import { noteReferences, notedSentenceChains, notedSentences } from "./notes";
import { randomMarkdown, seededRandom } from "./testing/markdownSamples";

// The noted texts as first written: each reference looks back along its line and folds its own
// slice. The version that cuts one fold per line must give the same texts.
function referenceNotedSentences(body: string): string[] {
  const sentences: string[] = [];
  for (const ref of noteReferences(body)) {
    const lineStart = body.lastIndexOf("\n", ref.pos - 1) + 1;
    let start = lineStart;
    for (let k = ref.pos - 2; k > lineStart; k--) {
      if (".!?…".includes(body[k]) && /\s/.test(body[k + 1])) {
        start = k + 1;
        break;
      }
    }
    const folded = foldedText(body.slice(start, ref.pos));
    if (folded !== "") sentences.push(folded);
  }
  return sentences;
}

const NOTE_PIECES = ["[^a]", "[^b2]", "[^x]:", ". ", ".", "! ", "…", "\n"];

function randomNotedBody(random: () => number): string {
  let body = "";
  const count = 1 + Math.floor(random() * 8);
  for (let i = 0; i < count; i++) {
    body += randomMarkdown(random, 8) + NOTE_PIECES[Math.floor(random() * NOTE_PIECES.length)];
  }
  return body;
}

describe("notedSentences against the texts as first folded", () => {
  it.each([
    ["notes after full stops on one line", "One two three.[^1] Four five six.[^2] Seven eight.[^3]"],
    ["sentence ends between notes", "First thought here[^1]. Second one[^2]! Third…[^3]"],
    ["a link running across a reference", "[see [^1] this](x) and then[^2]"],
    ["an address running across a reference", "http://x[^1]y and[^2] more[^3]"],
    ["references at line starts", "[^1]\n[^2] a[^3]\n\nb[^4]"],
    ["an escape before a reference", "text \\[^1] more\\\\[^2]"],
  ])("%s", (_name, body) => {
    expect(notedSentences(body)).toEqual(referenceNotedSentences(body));
  });

  it("gives the same texts for random bodies, each chain a run of ever longer texts", () => {
    const random = seededRandom(26);
    for (let i = 0; i < 5000; i++) {
      const body = randomNotedBody(random);
      expect(notedSentences(body), JSON.stringify(body)).toEqual(referenceNotedSentences(body));
      for (const chain of notedSentenceChains(body)) {
        chain.forEach((text, k) => expect(k === 0 || text.startsWith(chain[k - 1])).toBe(true));
      }
    }
  });

  it("cuts a line of a thousand notes from one fold", () => {
    const body = Array.from({ length: 1000 }, (_, i) => `Thought number ${i}.[^n${i}]`).join(" ");
    const texts = notedSentences(body);
    expect(texts).toHaveLength(1000);
    expect(texts[2]).toBe("Thought number 0. Thought number 1. Thought number 2.");
    expect(notedSentenceChains(body)).toHaveLength(1);
  });
});

describe("foldWalk", () => {
  it("reports, for every offset it reached, the length of the fold cut there", () => {
    const random = seededRandom(103);
    for (let i = 0; i < 5000; i++) {
      const source = randomMarkdown(random, 16);
      const marks = [...new Set(Array.from({ length: 4 }, () => Math.floor(random() * (source.length + 1))))].sort(
        (a, b) => a - b,
      );
      const { fold, reached } = foldWalk(source, marks);
      marks.forEach((mark, k) => {
        if (reached[k] >= 0) expect(fold.text.slice(0, reached[k]), JSON.stringify([source, mark])).toBe(foldedText(source.slice(0, mark)));
      });
    }
  });
});
