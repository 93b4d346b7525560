import { describe, expect, it } from "vitest";
import { replayFileInfo, replayFileName } from "./replayFiles";
import { replayText } from "./testing/replayText";
import {
  encodeReplayLines,
  parseReplayLines,
  ReplayRecorder,
} from "./replayRecorder";

function clockAt(times: number[]): () => number {
  let i = 0;
  return () => times[Math.min(i++, times.length - 1)];
}

// A small deterministic generator, so a failing sequence can be run again.
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const INPUT_TYPES = ["insertText", "deleteContentBackward", "deleteContentForward", "deleteByCut", "insertFromPaste", "formatInline", ""];

describe("ReplayRecorder", () => {
  it("writes lines that replay to the last text, even from stale selections and input types", () => {
    for (let seed = 1; seed <= 40; seed++) {
      const next = random(seed);
      const pick = (n: number) => Math.floor(next() * n);
      let text = "aaa bbb\n- item";
      const recorder = new ReplayRecorder(text, "s", "2024-01-01T00:00:00.000+00:00");
      let callerPrev = text;
      for (let step = 0; step < 60; step++) {
        const at = pick(text.length + 1);
        const length = pick(4);
        const inserted = ["", "a", "aa", " ", "\n", "😀", "b"][pick(7)];
        const after = text.slice(0, at) + inserted + text.slice(Math.min(text.length, at + length));
        // Selections and input types as an engine may report them, right or wrong.
        const selStart = pick(text.length + 1);
        const selEnd = pick(text.length + 1);
        recorder.recordInput(callerPrev, after, selStart, selEnd, INPUT_TYPES[pick(INPUT_TYPES.length)]);
        text = after;
        // Now and then the caller's idea of the text drifts (a change made past the editor).
        callerPrev = pick(10) === 0 ? text + "x" : text;
        if (callerPrev !== text) text = callerPrev;
      }
      recorder.syncText(text);
      const lines = parseReplayLines(encodeReplayLines(recorder.drain()));
      expect(replayText(lines), `seed ${seed}`).toBe(text);
    }
  });

  it("records one composition line for a whole composition and no typed lines in it", () => {
    const recorder = new ReplayRecorder("ab", "s", "x", clockAt([1000, 1200, 1300, 1400, 1500]));
    recorder.recordCompositionStart(1, "ab");
    recorder.recordInput("ab", "akb", 1, 1, "insertCompositionText");
    recorder.recordInput("akb", "a\u304Bb", 1, 2, "insertCompositionText");
    recorder.recordCompositionEnd("a\u304Bb");
    recorder.recordCompositionStart(0, "a\u304Bb");
    recorder.recordCompositionEnd("\u304Bb");
    expect(recorder.drain().slice(1)).toEqual([
      { type: "composition", t: 200, pos: 1, length: 0, text: "\u304B" },
      { type: "composition", t: 300, pos: 0, length: 1, text: "" },
    ]);
  });

  it("ignores everything after its commit and commits once", () => {
    const recorder = new ReplayRecorder("", "id-1", "2024-06-01T09:00:00.000+05:30", clockAt([5000, 5004, 5010, 5020]));
    expect(recorder.hasContent()).toBe(false);
    recorder.recordInput("", "h", 0, 0, "insertText");
    recorder.recordPhoto("photo_001.jpg");
    recorder.commit("done");
    recorder.recordInput("h", "hi", 1, 1, "insertText");
    recorder.recordPhoto("photo_002.jpg");
    recorder.commit("unmount");
    expect(recorder.isCommitted()).toBe(true);
    expect(recorder.peek()).toEqual(recorder.drain());
    expect(recorder.drain()).toEqual([]);
  });

  it("encodes compact lines with the keys in their fixed order", () => {
    const recorder = new ReplayRecorder("x", "id-1", "2024-06-01T09:00:00.000+05:30", clockAt([100, 107, 150]));
    recorder.recordInput("x", "", 0, 1, "deleteByCut");
    recorder.commit("done");
    expect(encodeReplayLines(recorder.drain())).toBe(
      '{"type":"meta","t":0,"sessionId":"id-1","startedAt":"2024-06-01T09:00:00.000+05:30","initialText":"x"}\n' +
        '{"type":"delete","t":7,"pos":0,"length":1}\n' +
        '{"type":"commit","t":50,"reason":"done"}\n',
    );
  });

  it("reads a file with a broken line and an empty line as its other lines", () => {
    const text = '{"type":"meta","t":0,"sessionId":"s","startedAt":"a","initialText":""}\n\n{"type":"insert","t":1,"po\n{"type":"insert","t":2,"pos":0,"text":"k"}\n42\n';
    expect(parseReplayLines(text).map((e) => e.type)).toEqual(["meta", "insert"]);
  });
});

describe("replay file names", () => {
  it.each([
    ["2024-03-01T10:15:30.250-05:00"],
    ["2024-03-01T10:15:30.250+05:30"],
    ["2024-12-31T23:59:59.999-03:30"],
    ["2024-07-04T00:00:00.000+00:00"],
  ])("%s survives the file name", (startedAt) => {
    const filename = replayFileName(startedAt);
    expect(filename).not.toContain(":");
    const info = replayFileInfo(filename);
    expect(info).toEqual({ filename, startedAt });
    expect(new Date(info.startedAt).getTime()).toBe(new Date(startedAt).getTime());
  });
});
