import { describe, expect, it } from "vitest";
import {
  buildReplayTimeline,
  stateAtPosition,
  type ReplayOp,
  type ReplaySession,
  type ReplayTimeline,
} from "../../replay/replayModel";
import {
  advance,
  endingOnSavedText,
  frameAt,
  nextSessionTarget,
  nextStep,
  playTarget,
  previousSessionTarget,
  runDue,
  startClock,
  type PlaybackSettings,
  type ReplayFrame,
} from "./replayPlayer";

function typed(text: string, times: number[], at = 0): ReplayOp[] {
  return times.map((t, i) => ({ type: "insert", t, pos: at + i, text: text[i] }));
}

function session(initialText: string, ops: ReplayOp[]): ReplaySession {
  return { meta: { type: "meta", t: 0, sessionId: "s", startedAt: "2024-05-01T10:00:00.000+02:00", initialText }, ops };
}

function timelineOf(...sessions: ReplaySession[]): ReplayTimeline {
  return buildReplayTimeline(
    sessions.map((s, i) => ({ filename: `2024-05-0${i + 1}T10-00-00.000+02-00.jsonl`, startedAt: `2024-05-0${i + 1}T10:00:00.000+02:00`, session: s })),
  );
}

const settings = (fields: Partial<PlaybackSettings> = {}): PlaybackSettings => ({ speed: 4, skipPauses: true, playThrough: false, ...fields });

// Plays from a frame to where playback stops, recording each wait and the text after it.
function playOut(timeline: ReplayTimeline, start: ReplayFrame, options: PlaybackSettings) {
  const steps: [number, string][] = [];
  let frame = start;
  for (let step = nextStep(timeline, frame.position, options); step; step = nextStep(timeline, frame.position, options)) {
    const next = advance(timeline, frame, options.playThrough);
    if (!next) break;
    frame = next;
    steps.push([step.delayMs, frame.state.text]);
  }
  return { steps, end: frame };
}

describe("the player's clock", () => {
  it.each([
    [16, true, 12.5],
    [16, false, 625],
    [4, true, 50],
    [1, true, 200],
  ])("waits for a 10 s pause at speed %i (skip pauses %s) %f ms", (speed, skipPauses, wait) => {
    const timeline = timelineOf(session("", typed("ab", [100, 10_100])));
    expect(nextStep(timeline, { seg: 0, op: 0 }, settings({ speed, skipPauses }))).toEqual({ kind: "op", delayMs: wait });
  });

  it("times the first keystroke of a session from its start", () => {
    const timeline = timelineOf(session("", typed("ab", [400, 500])));
    expect(nextStep(timeline, { seg: 0, op: -1 }, settings())).toEqual({ kind: "op", delayMs: 100 });
  });

  it("plays a session one keystroke at a time and stops at its end without play through", () => {
    const timeline = timelineOf(session("Hi ", typed("you", [0, 200, 300], 3)), session("Hi you", typed("!", [50], 6)));
    const { steps, end } = playOut(timeline, frameAt(timeline, { seg: 0, op: -1 }), settings());
    expect(steps).toEqual([
      [0, "Hi y"],
      [50, "Hi yo"],
      [25, "Hi you"],
    ]);
    expect(end.position).toEqual({ seg: 0, op: 2 });
    expect(end.state).toEqual({ text: "Hi you", caret: 6 });
  });

  it("with play through waits 900 ms at a session's end and goes on from the next one's initial text", () => {
    const timeline = timelineOf(session("", typed("ab", [0, 100])), session("ab.", typed("c", [40], 3)));
    const { steps, end } = playOut(timeline, frameAt(timeline, { seg: 0, op: -1 }), settings({ playThrough: true }));
    expect(steps).toEqual([
      [0, "a"],
      [25, "ab"],
      [900, "ab."],
      [10, "ab.c"],
    ]);
    expect(end.position).toEqual({ seg: 1, op: 0 });
    expect(nextStep(timeline, end.position, settings({ playThrough: true }))).toBeNull();
  });
});

describe("the clock against the wall clock", () => {
  const timeline = timelineOf(session("", typed("abcdef", [0, 100, 200, 300, 400, 500])));
  const fixed = () => settings();

  it("takes every step that came due during a slow paint at once and keeps the schedule", () => {
    let clock = startClock(timeline, frameAt(timeline, { seg: 0, op: -1 }), 1000, fixed());
    expect(clock.dueAt).toBe(1000); // "a" is typed at 0 ms
    clock = runDue(timeline, clock, 1000, fixed);
    expect([clock.frame.state.text, clock.dueAt]).toEqual(["a", 1025]);
    // Woken 60 ms late: "b" (due 1025) and "c" (1050) land together, "d" stays due at 1075.
    clock = runDue(timeline, clock, 1060, fixed);
    expect([clock.frame.state.text, clock.dueAt]).toEqual(["abc", 1075]);
    clock = runDue(timeline, clock, 5000, fixed);
    expect([clock.frame.state.text, clock.dueAt]).toEqual(["abcdef", null]);
  });

  it("reads the speed afresh for every wait", () => {
    let speed = 4;
    const live = () => settings({ speed });
    let clock = runDue(timeline, startClock(timeline, frameAt(timeline, { seg: 0, op: 0 }), 0, live()), 0, live);
    expect(clock.dueAt).toBe(25);
    speed = 1;
    clock = runDue(timeline, clock, 25, live);
    expect([clock.frame.state.text, clock.dueAt]).toEqual(["ab", 125]);
  });
});

describe("moving between sessions", () => {
  const timeline = timelineOf(session("", typed("ab", [0, 100])), session("ab", typed("cd", [0, 100], 2)), session("abcd", []));

  it.each([
    ["within a session, back to its start", { seg: 1, op: 0 }, { seg: 1, op: -1 }],
    ["from a session's start, to the one before", { seg: 1, op: -1 }, { seg: 0, op: -1 }],
    ["from the first start, nowhere further", { seg: 0, op: -1 }, { seg: 0, op: -1 }],
  ])("Previous session %s", (_name, from, to) => {
    expect(previousSessionTarget(from)).toEqual(to);
  });

  it("Next session goes to the following start and no further than the last", () => {
    expect(nextSessionTarget(timeline, { seg: 0, op: 1 })).toEqual({ seg: 1, op: -1 });
    expect(nextSessionTarget(timeline, { seg: 2, op: -1 })).toEqual({ seg: 2, op: -1 });
  });

  it.each([
    ["mid-session, from where it stands", { seg: 0, op: 0 }, { seg: 0, op: 0 }],
    ["at a session's end, from the next one's start", { seg: 0, op: 1 }, { seg: 1, op: -1 }],
    ["at the timeline's end (a session without operations), from the very start", { seg: 2, op: -1 }, { seg: 0, op: -1 }],
  ])("Play starts %s", (_name, from, to) => {
    expect(playTarget(timeline, from)).toEqual(to);
  });
});

describe("endingOnSavedText", () => {
  it("leaves a recording that reaches the saved text as it is", () => {
    const timeline = timelineOf(session("", typed("ok", [0, 10])));
    expect(endingOnSavedText(timeline, "ok")).toBe(timeline);
  });

  it.each([
    ["fell short (a damaged line dropped)", "", typed("Helo", [0, 10, 20, 30]), "Hello", "Hello", 4],
    ["went past it (an edit made while recording was off)", "Dear diary, ", typed("hi", [0, 10], 12), "Dear diary.", "Dear diary.", 11],
    ["has no operations at all", "old text", [], "new text", "new text", 3],
  ])("closes a recording that %s with one last change", (_name, initial, ops, saved, expectedText, expectedCaret) => {
    const timeline = endingOnSavedText(timelineOf(session("first", typed("!", [5], 5)), session(initial, ops)), saved);
    const last = timeline.segments[1];
    expect(last.durationMs).toBe(1000);
    const end = stateAtPosition(timeline, { seg: 1, op: last.session.ops.length - 1 });
    expect(end).toEqual({ text: expectedText, caret: expectedCaret });
    // The earlier session plays as recorded.
    expect(stateAtPosition(timeline, { seg: 0, op: 0 }).text).toBe("first!");
  });
});
