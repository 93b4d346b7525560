import { describe, expect, it } from "vitest";
import type { Reflection } from "../../reflect/reflection";
import { buildReflectionScript, formatCiteDate } from "./reflectionScript";

const line = (text: string, date = "2024-03-14T09:30:00.000+05:30") => ({ text, date });
const questions = ["Why do I keep coming back here?", "What would change if I said it out loud?"].map((q) => line(q));

function timings(reflection: Reflection, typingMs: number) {
  return buildReflectionScript(reflection, typingMs, () => 0.5).map(({ key, delay, duration, startY }) => [
    key,
    delay,
    duration,
    startY,
  ]);
}

describe("buildReflectionScript", () => {
  it.each([
    [
      "without typing",
      0,
      [
        ["period", 200, 1000, 0.3],
        ["standout", 800, 1600, 1.2],
        ["cite", 1400, 1000, 0.4],
        ["qlabel", 2200, 800, 0.3],
        ["q-0", 2500, 1200, 1],
        ["q-1", 2780, 1200, 1],
      ],
    ],
    [
      "with a 3000 ms typing script",
      3000,
      [
        ["period", 200, 1000, 0.3],
        ["standout", 800, 450, 0.4],
        ["cite", 4450, 1000, 0.4],
        ["qlabel", 5250, 800, 0.3],
        ["q-0", 5550, 1200, 1],
        ["q-1", 5830, 1200, 1],
      ],
    ],
  ])("reveals a standout with questions %s", (_name, typingMs, expected) => {
    const reflection = { standout: line("I think the quiet mornings are what I miss most."), questions, periodLabel: "RECENTLY" };
    expect(timings(reflection, typingMs)).toEqual(expected);
  });

  it("shows questions alone from 800 ms every 400 ms, and a lone standout without the label", () => {
    expect(timings({ standout: null, questions, periodLabel: "MARCH 14" }, 0)).toEqual([
      ["period", 200, 1000, 0.3],
      ["q-0", 800, 1200, 1],
      ["q-1", 1200, 1200, 1],
    ]);
    const solo = buildReflectionScript({ standout: line("A sentence standing alone today."), questions: [], periodLabel: "X" }, 0);
    expect(solo.map((item) => item.key)).toEqual(["period", "standout", "cite"]);
  });

  it("draws each question's entrance from its own random spread", () => {
    const draws = [0, 0, 1, 1];
    const script = buildReflectionScript({ standout: null, questions, periodLabel: "P" }, 0, () => draws.shift()!);
    expect(script.slice(1).map(({ duration, startY }) => [duration, startY])).toEqual([
      [1000, 0.6],
      [1400, 1.4],
    ]);
  });

  it("carries texts and source dates, and cites the standout's local month and day", () => {
    const reflection = { standout: line("The standout line of the period.", "2024-03-14T23:30:00.000-02:30"), questions: questions.slice(0, 1), periodLabel: "ON THIS DAY" };
    const script = buildReflectionScript(reflection, 0);
    const expectedDate = new Date("2024-03-14T23:30:00.000-02:30").toLocaleDateString("en-US", { month: "long", day: "numeric" });
    expect(script.map(({ type, text, sourceDate }) => [type, text, sourceDate])).toEqual([
      ["period", "ON THIS DAY", undefined],
      ["standout", "The standout line of the period.", "2024-03-14T23:30:00.000-02:30"],
      ["cite", `— ${expectedDate}`, undefined],
      ["qlabel", "You asked", undefined],
      ["question", questions[0].text, questions[0].date],
    ]);
    expect(formatCiteDate("2024-03-14T12:00:00.000Z")).toMatch(/^March 1[345]$/);
  });
});
