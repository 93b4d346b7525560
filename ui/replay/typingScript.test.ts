import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { desktopHandle, ensureDir, writeText, type DirHandle } from "../host/storage";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { foldedText } from "../journal/foldMap";
import { writeReplayFile } from "../journal/replayFiles";
import { encodeReplayLines, type ReplayEvent } from "../journal/replayRecorder";
import type { ReplayOp, ReplaySession } from "./replayModel";
import {
  compressTypingScript,
  extractTypingScript,
  loadTypingScript,
  opTouchesSpan,
  spanBeforeOp,
  type TypingFrame,
  type TypingScript,
} from "./typingScript";

function session(initialText: string, ops: ReplayOp[]): ReplaySession {
  return { meta: { type: "meta", t: 0, sessionId: "s", startedAt: "x", initialText }, ops };
}

/** One insert per character typed at pos, a keystroke every 100 ms from t. */
function typed(text: string, pos: number, t: number): ReplayOp[] {
  return [...text].map((ch, i) => ({ type: "insert", t: t + i * 100, pos: pos + i, text: ch }));
}

const frameTexts = (script: TypingScript | null) => script?.frames.map((f) => `${f.text}|${f.caret}@${f.t}`);

describe("spans through operations", () => {
  it.each<[string, ReplayOp, [number, number], [number, number]]>([
    ["insert before", { type: "insert", t: 0, pos: 0, text: "ab" }, [4, 8], [2, 6]],
    ["insert inside", { type: "insert", t: 0, pos: 5, text: "ab" }, [4, 8], [4, 6]],
    ["insert after", { type: "insert", t: 0, pos: 9, text: "ab" }, [4, 8], [4, 8]],
    ["insert is the span", { type: "insert", t: 0, pos: 4, text: "ab" }, [4, 6], [4, 4]],
    ["delete after", { type: "delete", t: 0, pos: 9, length: 2 }, [4, 8], [4, 8]],
    ["delete before", { type: "delete", t: 0, pos: 1, length: 2 }, [4, 8], [6, 10]],
    ["delete inside", { type: "delete", t: 0, pos: 8, length: 2 }, [4, 8], [4, 10]],
    ["replace inside", { type: "replace", t: 0, pos: 5, length: 3, text: "x" }, [4, 8], [4, 10]],
    ["replace at the start", { type: "replace", t: 0, pos: 2, length: 1, text: "xyz" }, [3, 8], [2, 6]],
  ])("%s", (_name, op, [a, b], [a0, b0]) => {
    expect(spanBeforeOp(op, { a, b })).toEqual({ a: a0, b: b0 });
  });

  it("counts operations that only meet the span as touching it", () => {
    const span = { a: 4, b: 8 };
    expect(opTouchesSpan({ type: "insert", t: 0, pos: 8, text: "x" }, span)).toBe(true);
    expect(opTouchesSpan({ type: "insert", t: 0, pos: 2, text: "xy" }, span)).toBe(true);
    expect(opTouchesSpan({ type: "insert", t: 0, pos: 1, text: "x" }, span)).toBe(false);
    expect(opTouchesSpan({ type: "delete", t: 0, pos: 9, length: 1 }, span)).toBe(false);
    expect(opTouchesSpan({ type: "addPhoto", t: 0, filename: "p" }, span)).toBe(false);
  });
});

describe("extractTypingScript", () => {
  it("gives one frame per keystroke of a sentence typed straight through", () => {
    const script = extractTypingScript(session("Intro. ", typed("I am here.", 7, 1000)), "I am here.");
    expect(script?.frames).toHaveLength(10);
    expect(script?.frames[0]).toEqual({ text: "I", caret: 1, t: 0 });
    expect(script?.frames[9]).toEqual({ text: "I am here.", caret: 10, t: 900 });
    expect(script?.frames.every((f: TypingFrame) => f.caret === f.text.length)).toBe(true);
    expect(script?.durationMs).toBe(900);
    expect(script?.finalText).toBe("I am here.");
  });

  it("follows a typo, its backspace and the retyping", () => {
    const ops: ReplayOp[] = [
      ...typed("I sa", 0, 0),
      { type: "delete", t: 400, pos: 3, length: 1 },
      ...typed("ee it.", 3, 500),
    ];
    const script = extractTypingScript(session("", ops), "I see it.");
    expect(frameTexts(script)).toEqual([
      "I|1@0", "I |2@100", "I s|3@200", "I sa|4@300", "I s|3@400",
      "I se|4@500", "I see|5@600", "I see |6@700", "I see i|7@800", "I see it|8@900", "I see it.|9@1000",
    ]);
  });

  it("leads with the part that stood in the body before the session", () => {
    const script = extractTypingScript(session("I was ", typed("home.", 6, 2000)), "I was home.");
    expect(frameTexts(script)).toEqual([
      "I was |6@0", "I was h|7@300", "I was ho|8@400", "I was hom|9@500", "I was home|10@600", "I was home.|11@700",
    ]);
  });

  it("adds no frame for typing elsewhere in the body, and keeps a photo out", () => {
    const ops: ReplayOp[] = [
      ...typed("Hi.", 0, 0),
      { type: "insert", t: 300, pos: 3, text: " " },
      ...typed("Yes", 4, 400),
      { type: "insert", t: 700, pos: 0, text: "A" },
      { type: "addPhoto", t: 750, filename: "photo_001.jpg" },
      { type: "insert", t: 800, pos: 8, text: "." },
    ];
    const script = extractTypingScript(session("", ops), "Yes.");
    expect(frameTexts(script)).toEqual(["Y|1@0", "Ye|2@100", "Yes|3@200", "Yes.|4@400"]);
  });

  it("has none for a sentence already there, never written, or empty", () => {
    expect(extractTypingScript(session("I am here.", typed("More", 10, 0)), "I am here.")).toBeNull();
    expect(extractTypingScript(session("", typed("Other.", 0, 0)), "I am here.")).toBeNull();
    expect(extractTypingScript(session("", typed("I am here.", 0, 0)), "   ")).toBeNull();
  });
});

describe("extractTypingScript over a long session", () => {
  // A session typed mostly at its end, with a photo and notes above, edits moving back now and then.
  function longSession(): { value: ReplaySession; sentence: string } {
    const sentence = "I think the **long** evening was worth the wait.";
    const ops: ReplayOp[] = [...typed("![](photo_001.jpg)\n\nA first line of notes.[^a] More of it.\n\n", 0, 0)];
    let length = ops.length;
    let t = ops.length * 100;
    for (let round = 0; round < 20; round++) {
      const words = `Round ${round} goes on with plain words, *marks* and ==highlights==. `;
      ops.push(...typed(words, length, t));
      length += words.length;
      t += words.length * 100;
      ops.push({ type: "delete", t, pos: 25, length: 1 }, { type: "insert", t: t + 50, pos: 25, text: "n" });
      t += 100;
    }
    ops.push(...typed(sentence, length, t));
    ops.push(...typed("\n\n[^a]: the note", length + sentence.length, t + sentence.length * 100));
    return { value: session("", ops), sentence };
  }

  // The frames as a replay of every whole state finds them.
  function wholeStateFrames(value: ReplaySession, sentence: string): string[] | undefined {
    const states: string[] = [];
    let text = value.meta.initialText;
    for (const op of value.ops) {
      if (op.type === "insert") text = text.slice(0, op.pos) + op.text + text.slice(op.pos);
      states.push(text);
    }
    const r = states.findIndex((state) => foldedText(state).includes(foldedText(sentence)));
    const script = extractTypingScript(value, sentence);
    expect(script?.finalText).toBe(sentence);
    expect(script?.frames[script.frames.length - 1].text).toBe(sentence);
    expect(value.ops[r].t - value.ops[r - sentence.length + 1].t).toBe(script?.durationMs);
    return frameTexts(script);
  }

  it("finds the sentence where it first stands and gives a frame per keystroke", () => {
    const { value, sentence } = longSession();
    const frames = wholeStateFrames(value, sentence);
    expect(frames).toHaveLength(sentence.length);
    expect(frames?.[0]).toBe("I|1@0");
  });

  it("gives up once its deadline has passed, however few operations are left", () => {
    const value = session("", typed("I was there.", 0, 0));
    expect(extractTypingScript(value, "I was there.")?.finalText).toBe("I was there.");
    expect(extractTypingScript(value, "I was there.", performance.now() - 1)).toBeNull();
  });
});

describe("compressTypingScript", () => {
  const at = (times: number[]): TypingScript => ({
    frames: times.map((t, i) => ({ text: "x".repeat(i + 1), caret: i + 1, t })),
    durationMs: times[times.length - 1],
    finalText: "x".repeat(times.length),
  });

  it("clamps a long pause", () => {
    const script = compressTypingScript(at([0, 300, 5000, 5100]));
    expect(script.frames.map((f) => f.t)).toEqual([0, 300, 1800, 1900]);
    expect(script.durationMs).toBe(1900);
  });

  it("scales the gaps into the budget, rounding the running sum", () => {
    const script = compressTypingScript(at(Array.from({ length: 21 }, (_, i) => 1000 + i * 400)));
    const times = script.frames.map((f) => f.t);
    expect(times[1]).toBe(210);
    expect(times[20]).toBe(4200);
    expect(compressTypingScript(at([0, 100, 200]), { budgetMs: 100 }).frames.map((f) => f.t)).toEqual([0, 50, 100]);
  });

  it("leaves a script without frames alone", () => {
    const empty = { frames: [], durationMs: 0, finalText: "" };
    expect(compressTypingScript(empty)).toBe(empty);
  });
});

describe("loadTypingScript", () => {
  let host: NodeHost;
  let root: DirHandle;
  const record = { filename: "2024/2024-03-14_101500_ab12.md" };

  beforeEach(async () => {
    host = await installNodeHost();
    root = desktopHandle(host.root);
  });
  afterEach(async () => {
    await host.dispose();
  });

  const meta = (initialText: string): ReplayEvent => ({
    type: "meta", t: 0, sessionId: "s", startedAt: "2024-03-14T10:15:00.000+05:30", initialText,
  });

  it("takes the first session that typed the sentence, skipping a broken file", async () => {
    const replays = await ensureDir(root, "entries", "2024", "2024-03-14_101500_ab12", "replays");
    await writeText(replays, "2024-03-14T10-00-00.000+05-30.jsonl", "not json\n{also broken");
    await writeReplayFile(root, record, "2024-03-14T10-15-00.000+05-30.jsonl", [
      meta(""),
      ...typed("Nothing here.", 0, 0),
    ]);
    const text = encodeReplayLines([meta("Nothing here. "), ...typed("I was there.", 14, 5000)]);
    await writeText(replays, "2024-03-14T11-00-00.000+05-30.jsonl", text + '{"type":"insert","t":9');
    const script = await loadTypingScript(root, record, "  I was there. ");
    expect(script?.frames.map((f) => f.t)).toEqual([0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100]);
    expect(script?.finalText).toBe("I was there.");
  });

  it.each([
    ["reads a file within the size bound", 1_000_000, "I was there."],
    ["gives up at a file past it, unread", 1_000, undefined],
  ])("%s", async (_label, maxFileBytes, finalText) => {
    // A long paste recorded whole, then the sentence typed after it.
    const paste = { type: "insert" as const, t: 10, pos: 0, text: `${"filler ".repeat(300)}\n\n` };
    await writeReplayFile(root, record, "2024-03-14T10-15-00.000+05-30.jsonl", [meta(""), paste, ...typed("I was there.", paste.text.length, 5000)]);
    const script = await loadTypingScript(root, record, "I was there.", { maxFileBytes });
    expect(script?.finalText).toBe(finalText);
  });

  it("stops at a session that already holds the sentence, and has none without replays", async () => {
    await writeReplayFile(root, record, "2024-03-14T10-15-00.000+05-30.jsonl", [meta("I was there."), ...typed("!", 12, 0)]);
    await writeReplayFile(root, record, "2024-03-14T11-00-00.000+05-30.jsonl", [meta(""), ...typed("I was there.", 0, 0)]);
    expect(await loadTypingScript(root, record, "I was there.")).toBeNull();
    expect(await loadTypingScript(root, { filename: "2024/other.md" }, "I was there.")).toBeNull();
    expect(await loadTypingScript(root, { filename: "no-year.md" }, "I was there.")).toBeNull();
  });
});
