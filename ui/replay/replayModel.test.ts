import { describe, expect, it } from "vitest";
import { parseReplayLines } from "../journal/replayRecorder";
import {
  applyReplayOp,
  buildReplayTimeline,
  findSentencePosition,
  firstOpContaining,
  isSegmentEnd,
  isTimelineEnd,
  parseReplaySession,
  positionAtMs,
  positionMs,
  replayDelay,
  replayStateAt,
  sentenceProbe,
  stateAtPosition,
  textContainsSentence,
  type LoadedReplay,
  type ReplayOp,
  type ReplaySession,
} from "./replayModel";

function session(initialText: string, ops: ReplayOp[]): ReplaySession {
  return {
    meta: { type: "meta", t: 0, sessionId: "s", startedAt: "2024-03-14T10:00:00.000+05:30", initialText },
    ops,
  };
}

function loaded(name: string, value: ReplaySession): LoadedReplay {
  return { filename: `${name}.jsonl`, startedAt: name, session: value };
}

describe("parseReplaySession", () => {
  it("keeps the operations of a file with broken, empty and foreign lines", () => {
    const text = [
      JSON.stringify({ type: "meta", t: 0, sessionId: "a", startedAt: "x", initialText: "Hi" }),
      JSON.stringify({ type: "insert", t: 10, pos: 2, text: "!" }),
      '{"type":"insert","t":20,"pos":3,"te',
      "",
      "[1,2]",
      JSON.stringify({ type: "commit", t: 30, reason: "done" }),
      JSON.stringify({ type: "insert", t: 35, pos: 0 }),
      JSON.stringify({ type: "selection", t: 36, pos: 0 }),
      JSON.stringify({ type: "addPhoto", t: 40, filename: "photo_001.jpg" }),
      JSON.stringify({ type: "delete", t: 50, pos: 0, length: 1 }),
    ].join("\n");
    const parsed = parseReplaySession(parseReplayLines(text));
    expect(parsed?.meta.initialText).toBe("Hi");
    expect(parsed?.ops.map((op) => `${op.type}@${op.t}`)).toEqual(["insert@10", "addPhoto@40", "delete@50"]);
    expect(replayStateAt(parsed!, 99)).toEqual({ text: "i!", caret: 0 });
  });

  it.each([
    ["no lines", []],
    ["an operation first", [{ type: "insert", t: 0, pos: 0, text: "a" }]],
    ["a meta without its text", [{ type: "meta", t: 0 }]],
  ])("is no session with %s", (_name, lines) => {
    expect(parseReplaySession(lines)).toBeNull();
  });
});

describe("applyReplayOp", () => {
  const start = { text: "hello", caret: 5 };
  it.each<[string, ReplayOp, string, number]>([
    ["insert", { type: "insert", t: 0, pos: 1, text: "XY" }, "hXYello", 3],
    ["insert past the end", { type: "insert", t: 0, pos: 99, text: "!" }, "hello!", 6],
    ["delete", { type: "delete", t: 0, pos: 1, length: 3 }, "ho", 1],
    ["delete past the end", { type: "delete", t: 0, pos: 3, length: 99 }, "hel", 3],
    ["replace", { type: "replace", t: 0, pos: 0, length: 1, text: "J" }, "Jello", 1],
    ["composition", { type: "composition", t: 0, pos: 5, length: 0, text: "\u00e9" }, "hello\u00e9", 6],
    ["addPhoto", { type: "addPhoto", t: 0, filename: "p.jpg" }, "hello", 5],
  ])("%s", (_name, op, text, caret) => {
    expect(applyReplayOp(start, op)).toEqual({ text, caret });
  });
});

describe("timeline", () => {
  const first = session("", [
    { type: "insert", t: 100, pos: 0, text: "a" },
    { type: "insert", t: 400, pos: 1, text: "b" },
  ]);
  const second = session("ab", [
    { type: "insert", t: 2000, pos: 2, text: "c" },
    { type: "insert", t: 6000, pos: 3, text: "d" },
  ]);
  const third = session("abcd", []);
  const timeline = buildReplayTimeline([loaded("one", first), loaded("two", second), loaded("three", third)]);

  it("lays sessions end to end, each at least a second long", () => {
    expect(timeline.segments.map((s) => [s.startMs, s.durationMs, s.kind])).toEqual([
      [0, 1000, "written"],
      [1000, 6000, "edited"],
      [7000, 1000, "edited"],
    ]);
    expect(timeline.totalMs).toBe(8000);
  });

  it("maps times to positions and back", () => {
    expect(positionAtMs(timeline, -5)).toEqual({ seg: 0, op: -1 });
    expect(positionAtMs(timeline, 100)).toEqual({ seg: 0, op: 0 });
    expect(positionAtMs(timeline, 999)).toEqual({ seg: 0, op: 1 });
    expect(positionAtMs(timeline, 1000)).toEqual({ seg: 1, op: -1 });
    expect(positionAtMs(timeline, 3000)).toEqual({ seg: 1, op: 0 });
    expect(positionAtMs(timeline, 8000)).toEqual({ seg: 2, op: -1 });
    expect(positionAtMs(timeline, 1e9)).toEqual({ seg: 2, op: -1 });
    expect(positionMs(timeline, { seg: 0, op: -1 })).toBe(0);
    expect(positionMs(timeline, { seg: 1, op: 0 })).toBe(3000);
    expect(positionMs(timeline, { seg: 1, op: 1 })).toBe(7000);
    expect(positionMs(timeline, { seg: 2, op: -1 })).toBe(8000);
    expect(positionMs(timeline, { seg: 9, op: 0 })).toBe(0);
  });

  it("knows segment and timeline ends", () => {
    expect(isSegmentEnd(timeline, { seg: 0, op: 0 })).toBe(false);
    expect(isSegmentEnd(timeline, { seg: 0, op: 1 })).toBe(true);
    expect(isTimelineEnd(timeline, { seg: 1, op: 1 })).toBe(false);
    expect(isTimelineEnd(timeline, { seg: 2, op: -1 })).toBe(true);
    expect(stateAtPosition(timeline, { seg: 1, op: 0 })).toEqual({ text: "abc", caret: 3 });
    expect(stateAtPosition(timeline, { seg: 5, op: 0 })).toEqual({ text: "", caret: 0 });
  });

  it("finds a sentence where it first stands, a session's start included", () => {
    expect(findSentencePosition(timeline, "abc")).toEqual({ seg: 1, op: 0 });
    expect(findSentencePosition(timeline, "ab")).toEqual({ seg: 0, op: 1 });
    expect(findSentencePosition(timeline, "zz")).toBeNull();
    expect(findSentencePosition(timeline, "")).toBeNull();
    // Unlike the search inside one session, which counts a sentence present at its start as none.
    expect(firstOpContaining(second, "ab")).toBe(-1);
    expect(firstOpContaining(second, "abcd")).toBe(1);
  });

  it("finds a sentence through its Markdown marks", () => {
    const marked = session("", [{ type: "insert", t: 5, pos: 0, text: "It was **so** quiet." }]);
    expect(firstOpContaining(marked, "It was so quiet.")).toBe(0);
  });
});

describe("firstOpContaining over random editing", () => {
  // A fixed generator, so that any failure comes back the same.
  function generator(seed: number): () => number {
    let state = seed;
    return () => {
      state = (state * 1664525 + 1013904223) >>> 0;
      return state / 2 ** 32;
    };
  }

  function wholeTextSearch(value: ReplaySession, sentence: string): number {
    const probe = sentenceProbe(sentence);
    let state = { text: value.meta.initialText, caret: 0 };
    if (textContainsSentence(state.text, probe)) return -1;
    for (let k = 0; k < value.ops.length; k++) {
      state = applyReplayOp(state, value.ops[k]);
      if (textContainsSentence(state.text, probe)) return k;
    }
    return -1;
  }

  const common = ["a b a", "ab ba", "a a b"];
  // Sentences ending in a character the text seldom holds, which the search mostly skips past.
  const ended = ["a b.", "b. a", "q x a.", "x 12", "a\\"];
  it.each([
    ["plain Markdown", ["a", "b", " ", "\n", "*", "==", "# ", "> ", "- ", "1. ", "\\", "http://x ", "_"], common],
    ["with bracketed forms", ["a", "b", " ", "\n", "*", "[", "]", "(", ")", "[^", "!["], common],
    [
      "with rare sentence ends",
      ["a", "b", " ", "\n", ".", "a.", "q ", "[x a.", "]", "(", ")", "[^", ":", "!", "12345", ". ", "h", "https://", "\\"],
      ended,
    ],
    ["with indented list and quote marks", ["a", "b", " ", "  ", "\t", "\n", "\n  ", "- ", "* ", "1. ", "> ", "# ", "-", "[^", "]:"], common],
  ])("finds what a search of the whole text finds, %s", (_name, pieces, sentences) => {
    const random = generator(pieces.length);
    for (let round = 0; round < 400; round++) {
      let length = 0;
      const ops: ReplayOp[] = [];
      for (let k = 0; k < 60; k++) {
        const pos = Math.floor(random() * (length + 1));
        if (length > 0 && random() < 0.3) {
          const cut = Math.min(length - pos, 1 + Math.floor(random() * 3));
          ops.push({ type: "delete", t: k, pos, length: cut });
          length -= cut;
        } else {
          const text = pieces[Math.floor(random() * pieces.length)];
          ops.push({ type: "insert", t: k, pos, text });
          length += text.length;
        }
      }
      const value = session("", ops);
      for (const sentence of sentences) {
        expect(firstOpContaining(value, sentence), `round ${round}, ${JSON.stringify(sentence)}`).toBe(
          wholeTextSearch(value, sentence),
        );
      }
    }
  });
});

describe("replayDelay", () => {
  const at = (t: number): ReplayOp => ({ type: "insert", t, pos: 0, text: "x" });
  it.each([
    [at(1000), at(3500), 4, true, 50],
    [at(1000), at(2500), 4, true, 375],
    [at(1000), at(3500), 1, false, 2500],
    [null, at(300), 2, false, 150],
    [at(500), at(400), 1, false, 0],
  ])("from %o to %o at speed %d, skipping %s, waits %d ms", (previous, next, speed, skip, wait) => {
    expect(replayDelay(previous, next, speed, skip)).toBe(wait);
  });
});

describe("firstOpContaining where a change reads back far", () => {
  const at = (pos: number, text: string): ReplayOp => ({ type: "insert", t: 0, pos, text });
  // Each change makes the sentence stand where the text before the change reads differently, well
  // before the change itself.
  it.each<[string, string, string, ReplayOp]>([
    ["a link closed by its parenthesis", "q x a.", "q [x a. yyyyyyyyyyyy](uuuuuuuuuuuuu", at(35, ")")],
    ["a link made by its bracket", "q x a.", "q [x a. yyyyyyyyyyyy(u)", at(20, "]")],
    ["a link made by joining its bracket and parenthesis", "q x a.", "q [x a. yyyyyyyyyyyy]z(u)", { type: "delete", t: 0, pos: 21, length: 1 }],
    ["a link cut short, leaving its target as text", "w\\](x)", `[a ${"u ".repeat(60)}w](x)`, at(2, "]")],
    ["a list number no longer followed by a blank", "q 123", "q\n1234567890000000000000. ", { type: "replace", t: 0, pos: 25, length: 1, text: "z" }],
    ["an address that loses its second slash", "q https:", "q  https://a.", { type: "delete", t: 0, pos: 10, length: 1 }],
    ["a backslash that no longer escapes", "q a\\", "zzzzzzzzzzzz q  a\\b", { type: "delete", t: 0, pos: 18, length: 1 }],
  ])("%s", (_name, sentence, initialText, op) => {
    expect(firstOpContaining(session(initialText, [op]), sentence)).toBe(0);
  });

  // The search folds a stretch of text around each change on its own: each text here would show the
  // sentence if a stretch began in the middle of an address, a link or a skipped note definition.
  // The search starts its first stretch 32 characters before the change; the padding puts that
  // start `back` characters before the end of the first part.
  const aimed = (head: string, back: number, tail: string) => head + " ".repeat(31 - back) + tail;
  it.each<[string, string, string]>([
    ["just after an address's h", "://b c.", aimed(`${"w ".repeat(20)}xhttps://b`, 6, "c")],
    ["inside an address", "b c.", aimed(`${"w ".repeat(20)}https://${"b".repeat(40)}`, 20, "c")],
    ["just after a link's bracket", ") c.", aimed(`${"w ".repeat(20)}[bbbbbbbbbbbb](u)`, 3, "c")],
    ["in a note definition holding a bracket", "baz qux.", `[^a]: foo [bar ${"w ".repeat(40)}baz  qux`],
    ["in a note definition after a list marker", "a]: b c.", `w w w\n- [^a]: b${" ".repeat(24)}c`],
    ["inside a line's run of quote marks", "\\> b.", `w w w\n${"> ".repeat(20)}b`],
    ["inside a nested list item's indentation", "\\- b c.", `w w w\n${" ".repeat(40)}- b c. xx`],
  ])("finds no sentence that stands only in a piece of the text read alone: %s", (_name, sentence, initialText) => {
    expect(firstOpContaining(session(initialText, [at(initialText.length, ".")]), sentence)).toBe(-1);
  });

  it("finds a link's text once the link closes, typed a key at a time", () => {
    const keys = [..."q [x a. yyyyyyyyyyyy](uuuuuuuuuuuuu)"].map((ch, i) => at(i, ch));
    expect(firstOpContaining(session("", keys), "q x a.")).toBe(keys.length - 1);
  });
});
