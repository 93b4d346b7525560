import { promises as fs } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { desktopHandle, type DirHandle } from "../host/storage";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { putFile } from "../host/testing/diskFiles";
import { entryFilename, serializeEntry, toLocalIso } from "../journal/entryFormat";
import type { EntryMeta } from "../journal/journalIndex";
import { writeReplayFile } from "../journal/replayFiles";
import type { ReplayEvent } from "../journal/replayRecorder";
import {
  buildReflection,
  composeReflection,
  dayOfYear,
  extractSentences,
  loadStandoutScript,
  periodDate,
  REFLECT_ENTRY_CHARS,
  reflectedBody,
  samplePool,
  scoreSentence,
  type ReadEntry,
} from "./reflection";

const local = (y: number, m: number, d: number, h = 12, min = 0) => toLocalIso(new Date(y, m - 1, d, h, min));

describe("scoreSentence", () => {
  it.each([
    ["Settled into the new flat today and the light is lovely.", 0],
    ["Hadn't slept at all before the long drive north.", 0],
    ["I feel like I have finally found my way back home.", 13.4],
    ["The morning light came slowly over the hills.", 3.2],
    ["The morning light came slowly over hills.", 0],
    ["Is the morning light coming slowly over the hills?", 0],
    ["i don't know why the rain always sounds so kind.", 9],
    ["I don\u2019t know why the rain always sounds so kind.", 4],
    ["The feelings of the morning were soft and slow today.", 4],
    ["Lost, and then found, and then lost again in the fog.", 4.4 + 6],
    [`${"word ".repeat(39)}felt.`, 12 + 2],
    [`${"word ".repeat(50)}end.`, 0],
  ])("%j scores %d", (sentence, score) => {
    expect(scoreSentence(sentence)).toBeCloseTo(score, 10);
  });
});

describe("extractSentences", () => {
  it("reads plain sentences of five words or more, skipping quotes and unfinished lines", () => {
    const body = [
      "> A quoted passage that is long enough to count.",
      "**Bold** words make a [sentence](https://x.example) of their own here. Short one.",
      "No ending on this line at all though",
      "Is this a question worth asking right now?!! Trailing\u2026 still not an end",
      "==Highlighted words are read just the same.==[^n1]",
      "",
      "[^n1]: A note is never a sentence of the entry.",
    ].join("\n");
    expect(extractSentences(body)).toEqual([
      "Bold words make a sentence of their own here.",
      "Is this a question worth asking right now?!!",
      "Highlighted words are read just the same.",
    ]);
  });
});

describe("dates", () => {
  it("counts the day of the year in elapsed time from the night before 1 January", () => {
    expect(dayOfYear(new Date(2025, 0, 1, 0, 0))).toBe(1);
    expect(dayOfYear(new Date(2024, 2, 1, 12))).toBe(61);
    expect(dayOfYear(new Date(2024, 11, 31, 23, 59))).toBe(366);
    // Elapsed milliseconds, not calendar days: past a clock change forward, the first hour of a
    // day still counts to the day before.
    const justAfterMidnight = new Date(2025, 2, 10, 0, 30);
    const lostHour = new Date(2024, 11, 31).getTimezoneOffset() - justAfterMidnight.getTimezoneOffset() >= 60;
    expect(dayOfYear(justAfterMidnight)).toBe(lostHour ? 68 : 69);
  });

  it("names a period by month and day", () => {
    expect(periodDate(local(2024, 3, 14, 23, 30))).toBe("MARCH 14");
    expect(periodDate("2024-03-14T10:00:00.000Z")).toMatch(/^MARCH 14$/);
    expect(periodDate("garbage")).toBe("");
  });
});

describe("samplePool", () => {
  const pool = (n: number) => Array.from({ length: n }, (_, i) => i);
  it.each([
    [40, 40, 1],
    [79, 40, 1],
    [81, 40, 2],
    [200, 40, 5],
    [3, 3, 1],
  ])("a pool of %d yields %d records, %d apart", (n, size, step) => {
    const sample = samplePool(pool(n));
    expect(sample).toHaveLength(size);
    expect(sample.every((value, i) => value === i * step)).toBe(true);
  });
});

describe("composeReflection", () => {
  const entry = (created: string, ...sentences: string[]): ReadEntry => ({ created, body: sentences.join(" ") });
  const eight = (word: string) => `The ${word} and the wind moved on past us.`;

  it("puts the newer of two equal candidates first", () => {
    const entries = [entry(local(2024, 3, 2), eight("older")), entry(local(2024, 3, 14), eight("newer"))];
    expect(composeReflection(entries, 0).standout?.text).toBe(eight("newer"));
    expect(composeReflection(entries, 1).standout?.text).toBe(eight("older"));
    expect(composeReflection(entries).periodLabel).toBe("MARCH 2 \u2014 MARCH 14");
  });

  it("keeps one candidate per entry, the first of equal scores, and drops the faint ones", () => {
    const strong = "I feel lost and I think I miss the way it felt before.";
    const entries = [entry(local(2024, 3, 14), eight("first"), eight("second"), strong), entry(local(2024, 3, 13), eight("faint"))];
    // 3.2 is below a fifth of 20.2, so only the strong line stays, whatever the seed.
    expect(composeReflection(entries, 1).standout).toEqual({ text: strong, date: local(2024, 3, 14) });
    expect(composeReflection([entries[1], entry(local(2024, 3, 14), eight("first"), eight("second"))], 0).standout?.text).toBe(
      eight("first"),
    );
  });

  it("chooses the standout among the first five by the seed", () => {
    const entries = Array.from({ length: 7 }, (_, i) => entry(local(2024, 3, 1 + i), eight(`day${i}`)));
    const texts = [0, 1, 4, 5, 9].map((seed) => composeReflection(entries, seed).standout?.text);
    expect(texts).toEqual([eight("day6"), eight("day5"), eight("day2"), eight("day6"), eight("day2")]);
  });

  it("lists each question once, reversed or kept by the seed, sorted by weight", () => {
    const q1 = "What would it take to stay here for good?";
    const q2 = "Why do I always wait until the very last minute?";
    const q3 = "Would the old house still feel like home now?";
    const entries = [
      entry(local(2024, 3, 14), q1, "Why do I wait so long?"),
      entry(local(2024, 3, 10), q2, q1.toUpperCase()),
      entry(local(2024, 3, 2), q3),
    ];
    const texts = (seed: number, weight?: (s: string) => number) =>
      composeReflection(entries, seed, weight).questions.map((q) => q.text);
    expect(texts(0)).toEqual([q3, q2, q1]);
    expect(texts(7)).toEqual([q3, q2, q1]);
    expect(texts(4)).toEqual([q1, q2, q3]);
    expect(texts(4, () => 1)).toEqual([q1, q2, q3]);
    expect(texts(0, (s) => (s === q2 ? 3 : Number.NaN))).toEqual([q2, q3, q1]);
    const reflection = composeReflection(entries, 0);
    expect(reflection.standout).toBeNull();
    expect(reflection.periodLabel).toBe("MARCH 2 \u2014 MARCH 14");
    expect(reflection.questions[0].date).toBe(local(2024, 3, 2));
  });

  it("takes at most four questions, and weighs candidates", () => {
    const asks = Array.from({ length: 6 }, (_, i) => `Question number ${i} is one that needs asking now?`);
    expect(composeReflection([entry(local(2024, 3, 14), ...asks)], 4).questions).toHaveLength(4);
    const entries = [entry(local(2024, 3, 14), eight("plain")), entry(local(2024, 3, 13), eight("weighed"))];
    expect(composeReflection(entries, 0, (s) => (s.includes("weighed") ? 2 : 1)).standout?.text).toBe(eight("weighed"));
    expect(composeReflection([entry(local(2024, 3, 14, 1)), entry(local(2024, 3, 14, 23))]).periodLabel).toBe("MARCH 14");
  });
});

describe("buildReflection", () => {
  let host: NodeHost;
  let root: DirHandle;
  const NOW = new Date(2024, 2, 20, 12, 0);

  beforeEach(async () => {
    host = await installNodeHost();
    root = desktopHandle(host.root);
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(NOW);
  });
  afterEach(async () => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
    await host.dispose();
  });

  let serial = 0;
  async function put(created: string, body: string, options: { frontMatter?: boolean } = {}): Promise<EntryMeta> {
    const name = entryFilename(created, (0x1000 + serial++).toString(16));
    const filename = `${created.slice(0, 4)}/${name}`;
    const text =
      options.frontMatter === false
        ? body
        : serializeEntry({ id: `id-${serial}`, created, modified: created, source: "written", photos: [], body });
    await putFile(join(host.root, "entries", filename), text);
    return { id: `id-${serial}`, filename, created, modified: created, source: "written", preview: "", hasPhotos: false };
  }

  const seeded = (seed: number) => vi.spyOn(Math, "random").mockReturnValue((seed + 0.5) / 100);

  const S1 = "I feel like I have finally found my way back home.";
  const S2 = "I keep wondering whether the garden will survive another dry summer.";
  const S3 = "The light on the water this morning was almost too bright to look at.";
  const Q1 = "What would it take to stay here for good?";
  const Q2 = "Why do I always wait until the very last minute?";

  async function threeEntries(): Promise<EntryMeta[]> {
    return [
      await put(local(2024, 3, 2, 8), `${S3} ${Q1.toLowerCase()}`),
      await put(local(2024, 3, 14, 9), `${S1} The bus was late again this morning, as usual. ${Q1}`),
      await put(local(2024, 3, 10, 20), `${S2} ${Q2}`),
    ];
  }

  it.each([
    [0, S1, [Q2, Q1]],
    [4, S2, [Q1, Q2]],
    [2, S3, [Q2, Q1]],
    [5, S3, [Q1, Q2]],
    [99, S1, [Q2, Q1]],
  ])("reflects a three-entry journal with seed %d", async (seed, standout, questions) => {
    const metas = await threeEntries();
    seeded(seed);
    const bundle = await buildReflection(root, metas);
    expect(bundle?.reflection.standout?.text).toBe(standout);
    expect(bundle?.reflection.questions.map((q) => q.text)).toEqual(questions);
    expect(bundle?.reflection.periodLabel).toBe("MARCH 2 \u2014 MARCH 14");
    const record = metas.find((meta) => meta.created === bundle?.reflection.standout?.date);
    expect(record).toBeDefined();
  });

  it("answers the highlight and note tests and the notes of a line, and writes nothing", async () => {
    const metas = await threeEntries();
    const kettle = "The kettle sang while I waited for the call.";
    metas.push(await put(local(2024, 3, 12), `${kettle}[^n1] ==Highlighted words are kept for later.==\n\n[^n1]: It did, in the end.`));
    seeded(0);
    const bundle = (await buildReflection(root, metas))!;
    expect(bundle.isNoted(kettle)).toBe(true);
    expect(bundle.isNoted(S1)).toBe(false);
    expect(bundle.notesOf(kettle)).toEqual([{ id: "n1", text: "It did, in the end." }]);
    expect(bundle.notesOf(S1)).toEqual([]);
    expect(bundle.isHighlighted("Highlighted words are kept")).toBe(true);
    expect(bundle.isHighlighted(kettle)).toBe(false);
    expect(bundle.isHighlighted(S3)).toBe(false);
    expect(await fs.readdir(host.root)).toEqual(["entries"]);
  });

  it("weighs from the engagement file only while the preference is on", async () => {
    const metas = await threeEntries();
    await fs.mkdir(join(host.root, "reflect"));
    const file = JSON.stringify({ version: 1, sentences: { [S1.toLowerCase()]: { disliked: true } } });
    await fs.writeFile(join(host.root, "reflect", "engagement.json"), file);
    seeded(0);
    expect((await buildReflection(root, metas))?.reflection.standout?.text).toBe(S2);
    vi.stubGlobal("localStorage", { getItem: () => "off" });
    expect((await buildReflection(root, metas))?.reflection.standout?.text).toBe(S1);
    expect(await fs.readFile(join(host.root, "reflect", "engagement.json"), "utf8")).toBe(file);
  });

  it("leads every line back to its record and typing script, front matter or not", async () => {
    const sentence = "I think the quiet after the storm is my favourite part of the day.";
    const bare = await put(local(2024, 3, 15, 10), `${sentence}\n`, { frontMatter: false });
    // A record that lags behind its file: the file was since given another time.
    const stale = await put(local(2024, 3, 16, 10), `${sentence} And another.`);
    const staleRecord = { ...stale, created: local(2024, 3, 16, 9) };
    for (const record of [bare, staleRecord]) {
      const replay: ReplayEvent[] = [
        { type: "meta", t: 0, sessionId: "s", startedAt: record.created, initialText: "" },
        ...[...sentence].map((ch, i): ReplayEvent => ({ type: "insert", t: 100 * i, pos: i, text: ch })),
      ];
      await writeReplayFile(root, record, "2024-03-15T10-00-00.000+00-00.jsonl", replay);
      seeded(0);
      const bundle = await buildReflection(root, [record]);
      expect(bundle?.reflection.standout).toEqual({ text: sentence, date: record.created });
      const script = await loadStandoutScript(root, [record], bundle!.reflection);
      expect(script?.finalText).toBe(sentence);
      expect(script?.durationMs).toBe(4200);
    }
  });

  it("names the period by the files' own dates, while the lines keep their records'", async () => {
    const file = await put(local(2024, 5, 5, 9), S1);
    const record = { ...file, created: "not a time" };
    seeded(0);
    const bundle = await buildReflection(root, [record]);
    expect(bundle?.reflection.periodLabel).toBe("MAY 5");
    expect(bundle?.reflection.standout).toEqual({ text: S1, date: "not a time" });
  });

  it("reads a very long entry up to its limit and still reflects the rest", async () => {
    const filler = `${"The same plain words keep running on and on here.\n".repeat(REFLECT_ENTRY_CHARS / 40)}`;
    const metas = [await put(local(2024, 3, 14, 9), `${filler}${S1}`), await put(local(2024, 3, 10, 9), S2)];
    seeded(0);
    const bundle = await buildReflection(root, metas);
    expect(bundle?.reflection.standout?.text).toBe(S2);
    expect(bundle?.reflection.periodLabel).toBe("MARCH 10 \u2014 MARCH 14");
    expect(reflectedBody(`${filler}${S1}`).length).toBeLessThanOrEqual(REFLECT_ENTRY_CHARS);
  });

  it("takes an entry dated tomorrow as the recent past, alone", async () => {
    const metas = [await put(local(2024, 2, 10), `${S1}`), await put(local(2024, 3, 21), `${S2}`)];
    seeded(0);
    const bundle = await buildReflection(root, metas);
    expect(bundle?.reflection.standout?.text).toBe(S2);
    expect(bundle?.reflection.periodLabel).toBe("MARCH 21");
  });

  it("falls back to the newest entries when this year's are older than 90 days", async () => {
    vi.setSystemTime(new Date(2024, 11, 20, 12));
    const metas = [
      await put(local(2024, 1, 5), S3),
      await put(local(2024, 6, 1), S1),
      await put(local(2024, 3, 1), S2),
    ];
    seeded(0);
    const bundle = await buildReflection(root, metas);
    expect(bundle?.reflection.periodLabel).toBe("JANUARY 5 \u2014 JUNE 1");
    expect(bundle?.reflection.standout?.text).toBe(S1);
  });

  it.each([
    ["30 December of an earlier year", [2023, 12, 30], "ON THIS DAY"],
    ["10 January, 7 days on", [2022, 1, 10], "ON THIS DAY"],
    ["11 January, 8 days on", [2022, 1, 11], "JANUARY 11 \u2014 JUNE 1"],
    ["25 December, 10 days back in the wrapped count", [2023, 12, 25], "DECEMBER 25 \u2014 JUNE 1"],
  ])("on 3 January chooses the same time of year across the turn: %s", async (_name, [y, m, d], label) => {
    vi.setSystemTime(new Date(2025, 0, 3, 10));
    const metas = [await put(local(y, m, d, 10), S1), await put(local(2024, 6, 1), S2)];
    seeded(0);
    const bundle = await buildReflection(root, metas);
    expect(bundle?.reflection.periodLabel).toBe(label);
    expect(bundle?.reflection.standout?.text).toBe(S1);
  });

  it.each([
    [0, 59, "RECENTLY"],
    [1, 0, "MARCH 9"],
  ])("moves back 30 calendar days at the same clock time, across a clock change (%d:%d)", async (h, min, label) => {
    vi.setSystemTime(new Date(2025, 3, 8, 1, 0));
    const metas = [await put(local(2025, 3, 9, h, min), S1)];
    seeded(0);
    expect((await buildReflection(root, metas))?.reflection.periodLabel).toBe(label);
  });

  it("is null for no records, unreadable entries, or nothing to show", async () => {
    expect(await buildReflection(root, [])).toBeNull();
    const missing = await put(local(2024, 3, 14), S1);
    await fs.rm(join(host.root, "entries", missing.filename));
    const crafted = { ...missing, filename: "../../outside.md" };
    const skipped: string[] = [];
    const warn = vi.spyOn(console, "warn").mockImplementation((line: string) => void skipped.push(line));
    expect(await buildReflection(root, [missing, crafted])).toBeNull();
    warn.mockRestore();
    expect(skipped.map((line) => line.split(":")[0]).sort()).toEqual(
      [`[reflect] skipped ${JSON.stringify(missing.filename)}`, '[reflect] skipped "../../outside.md"'].sort(),
    );
    expect(await buildReflection(root, [await put(local(2024, 3, 14), "Short. Too short.")])).toBeNull();
    expect(await loadStandoutScript(root, [], { standout: null, questions: [], periodLabel: "" })).toBeNull();
    expect(
      await loadStandoutScript(root, [missing], { standout: { text: S1, date: "nowhere" }, questions: [], periodLabel: "" }),
    ).toBeNull();
  });
});
