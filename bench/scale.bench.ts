// How the functions that run over an entry's text (or its replay) grow with it: each at 10,000,
// 40,000, 160,000 and 640,000 characters of the shapes that real journals hold at their extremes,
// with the time ratio of each 4x step. A linear function steps by about 4x, n log n by a little
// more; 5x is the ceiling, and no call may take over 200 ms at 640,000 characters. The floor of
// each row is one pass over the same text (reading every character code), from the same run.
// Run it with `bench/run.sh scale`; it prints figures and asserts nothing.
import { loadavg } from "node:os";
import { getHeapSpaceStatistics } from "node:v8";
import { JSDOM } from "jsdom";
import { highlightMarkdown } from "../ui/editor/highlightMarkdown";
import { splitRenderLines } from "../ui/editor/renderLayerLines";
import { RenderLayerCache } from "../ui/editor/renderLayerCache";
import { markdownToPlain } from "../ui/journal/entryFormat";
import { foldMarkdown } from "../ui/journal/foldMap";
import { highlightTexts, indexHighlights } from "../ui/journal/highlights";
import { notedSentences } from "../ui/journal/notes";
import type { ReplayEvent } from "../ui/journal/replayRecorder";
import { composeReflection, extractSentences } from "../ui/reflect/reflection";
import { parseReplaySession, type ReplaySession } from "../ui/replay/replayModel";
import { extractTypingScript } from "../ui/replay/typingScript";

const SIZES = [10_000, 40_000, 160_000, 640_000];
const STEP_CEILING = 5;
const CALL_CEILING_MS = 200;
// Steps to a call shorter than this are printed and not held against it.
const STEP_FROM_MS = 0.1;
// A call slower than this is not tried at the next size: a quadratic one would run for minutes.
const GIVE_UP_MS = 3000;

// The reading renderer sanitises with the page's DOM; the benchmark gives it one.
const dom = new JSDOM("<!doctype html><html><body></body></html>");
Object.assign(globalThis, { window: dom.window, document: dom.window.document });
const { renderEntryHtml } = await import("../ui/reading/markdownRenderer");
const { sanitizeEntryHtml } = await import("../ui/reading/sanitizeEntryHtml");
const { printRendererRows } = await import("./rendererScale");

function repeatTo(unit: string, size: number): string {
  return unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
}

// The target of the typing script: written last, after the shape.
const LAST_SENTENCE = "I think this is the sentence that I finally wrote at the end.";

function withEnding(text: string): string {
  return `${text}\n\n${LAST_SENTENCE}`;
}

const SHAPES: Record<string, (size: number) => string> = {
  "unpunctuated line": (size) => repeatTo("words run on without an end ", size),
  "blank lines": (size) => `First line.${"\n".repeat(size - 22)}- last line.`,
  "many notes": (size) => {
    const refs = repeatTo("A thought that I had.[^n] ", Math.floor(size / 2));
    return `${refs}\n\n${repeatTo("[^n]: And a note on it.\n", size - refs.length - 2)}`;
  },
  "deep list": (size) => `${"- ".repeat(Math.floor(size / 2) - 1)}x`,
  "deep quote": (size) => `${"> ".repeat(Math.floor(size / 2) - 1)}x`,
  "deep HTML": (size) => {
    const depth = Math.floor((size - 1) / 11);
    return `${"<div>".repeat(depth)}x${"</div>".repeat(depth)}`;
  },
  "long link": (size) => `See [the page](https://example.com/${"a".repeat(size - 40)}) now.`,
  "long image name": (size) => `A photo. ![a photo](${"p".repeat(size - 30)}.jpg) Here.`,
  // Openings whose close never comes, or comes hidden in code.
  "fence lines": (size) => repeatTo("````;\n````\n", size),
  "code in link": (size) => repeatTo("[not a `link](/foo`)", size),
  "backtick in link": (size) => repeatTo("[foo`](/uri)`", size),
  "code span runs": (size) => repeatTo("` `` `", size),
};

// One session that types the text a character at a time, 120 ms apart.
function typedSession(text: string): ReplaySession {
  const lines: ReplayEvent[] = [{ type: "meta", t: 0, sessionId: "bench", startedAt: "2024-03-14T10:00:00.000+00:00", initialText: "" }];
  for (let i = 0; i < text.length; i++) lines.push({ type: "insert", t: i * 120, pos: i, text: text[i] });
  return parseReplaySession(lines)!;
}

interface Subject {
  name: string;
  prepare: (text: string) => () => unknown;
}

const SUBJECTS: Subject[] = [
  { name: "extractSentences", prepare: (text) => () => extractSentences(text) },
  { name: "composeReflection", prepare: (text) => () => composeReflection([{ body: text, created: "2024-03-14T10:00:00.000+00:00" }], 0) },
  { name: "markdownToPlain", prepare: (text) => () => markdownToPlain(text) },
  { name: "notedSentences", prepare: (text) => () => notedSentences(text) },
  { name: "foldMarkdown", prepare: (text) => () => foldMarkdown(text) },
  { name: "highlightTexts", prepare: (text) => () => highlightTexts(text) },
  { name: "indexHighlights", prepare: (text) => () => indexHighlights(text) },
  { name: "renderEntryHtml", prepare: (text) => () => renderEntryHtml(text) },
  { name: "highlightMarkdown", prepare: (text) => () => highlightMarkdown(text) },
  { name: "splitRenderLines", prepare: (text) => { const html = highlightMarkdown(text); return () => splitRenderLines(html); } },
  {
    name: "render layer keystroke",
    prepare: (text) => {
      const cache = new RenderLayerCache();
      cache.layerLines(text, "\u200b");
      // Each call ends the body with the next number: no call repeats a body given before, and
      // the body stays the size it was made.
      let typed = 0;
      return () => cache.layerLines(`${text}${++typed}`, "\u200b");
    },
  },
  {
    name: "typing script",
    prepare: (text) => {
      const session = typedSession(withEnding(text));
      return () => extractTypingScript(session, LAST_SENTENCE);
    },
  },
];

function onePass(text: string): number {
  let sum = 0;
  for (let i = 0; i < text.length; i++) sum = (sum + text.charCodeAt(i)) | 0;
  return sum;
}

// Run between sizes so that garbage left by one size is not collected inside the next one's
// batches. `bench/run.sh` starts Node with --expose-gc; without it, there is no collection.
const collectGarbage = (globalThis as { gc?: () => void }).gc ?? (() => {});

// A batch repeats the call until it lasts this long, so that the timer's grain and one stray
// collection or compilation are small beside it: the figure is the batch's time per call.
const BATCH_MS = 20;
// Calls before any batch, for this long: the first calls compile the code and fill the engine's
// caches.
const WARM_UP_MS = 50;
// Batches taken: at least this many, more while the subject's budget lasts.
const MIN_BATCHES = 3;
const MAX_BATCHES = 15;
const BUDGET_MS = 400;

// Each result is kept where the engine cannot see it unused, so that no call is optimised away.
export let kept: unknown;

function batch(run: () => unknown, calls: number): number {
  const t0 = performance.now();
  for (let k = 0; k < calls; k++) kept = run();
  return performance.now() - t0;
}

// The fastest batch's time per call. Other work on the machine only ever adds time, so the
// fastest batch is the one it disturbed least; a call that allocates still pays for its
// collections, since a batch runs long enough to hold them.
function time(run: () => unknown): number {
  collectGarbage();
  const warmStart = performance.now();
  do {
    const took = batch(run, 1);
    if (took > GIVE_UP_MS) return took;
  } while (performance.now() - warmStart < WARM_UP_MS);
  let calls = 1;
  let best = Infinity;
  let batches = 0;
  const start = performance.now();
  while (batches < MIN_BATCHES || (batches < MAX_BATCHES && performance.now() - start < BUDGET_MS)) {
    const took = batch(run, calls);
    if (took < BATCH_MS) {
      // Too short to tell: grow the batch to the length wanted and start counting again.
      calls = Math.max(calls * 2, Math.ceil((calls * BATCH_MS * 1.2) / Math.max(took, 0.001)));
      continue;
    }
    best = Math.min(best, took / calls);
    batches++;
  }
  return best;
}

// The engine's spaces for objects over 128 KB, each given fresh pages of its own.
function largeObjectBytes(): number {
  let bytes = 0;
  for (const space of getHeapSpaceStatistics()) if (space.space_name.endsWith("large_object_space")) bytes += space.space_used_size;
  return bytes;
}

// What one call adds to those spaces after a collection: the objects over 128 KB it made, which
// stay there until the next one. Counted apart from the timing and the least of three calls, so
// that a collection inside a call does not hide them. It tells a step that pays for fresh pages
// (the `(engine)` rows' jump) from one where the work grew, whatever the load on the machine.
function largeObjectsMade(run: () => unknown): number {
  let least = Infinity;
  for (let k = 0; k < 3; k++) {
    collectGarbage();
    const before = largeObjectBytes();
    kept = run();
    least = Math.min(least, largeObjectBytes() - before);
  }
  return Math.max(0, least);
}

const LARGE_AT = [40_000, 160_000];
const fmtKb = (bytes: number) => `${Math.round(bytes / 1024)}K`;

const fmt = (ms: number | null) => (ms === null ? "skipped".padStart(10) : `${ms.toFixed(2).padStart(7)} ms`);
const fmtRatio = (value: number | null) =>
  (value === null ? "  -  " : value >= 1000 ? ">999x" : `${value.toFixed(2)}x`).padStart(6);

// A name given on the command line measures only the functions whose names hold it.
const only = process.argv[2];
let over = 0;
const loadAtStart = loadavg();
console.log(
  `${"function".padEnd(24)}${"shape".padEnd(20)}${SIZES.map((n) => `${(n / 1000).toFixed(0)}k`.padStart(11)).join("")}` +
    "   steps (x per 4x)        floor@640k   ratio  objects over 128 KB a call makes at 40k/160k",
);
// What fresh memory costs the engine here, at each size: the least a function pays that returns
// a new text of its input's length, or a list of a number per character. Past 128 KB an object
// is given pages of its own, each touched for the first time, and on some machines that costs
// more than the work: a step over that bound can be the engine's, not the function's. These rows
// are not held against anything.
const ENGINE_COSTS: [string, (text: string) => () => unknown][] = [
  ["text copy", (text) => () => [text, "."].join("")],
  [
    "number list",
    (text) => () => {
      const list = new Array<number>(text.length);
      for (let i = 0; i < list.length; i++) list[i] = i;
      return list;
    },
  ],
];
for (const [name, prepare] of ENGINE_COSTS) {
  const times = SIZES.map((size) => time(prepare(SHAPES["unpunctuated line"](size))));
  const large = LARGE_AT.map((size) => fmtKb(largeObjectsMade(prepare(SHAPES["unpunctuated line"](size)))));
  const steps = times.slice(1).map((ms, i) => ms / times[i]);
  console.log(
    `${"(engine)".padEnd(24)}${name.padEnd(20)}${times.map(fmt).join(" ")}   ${steps.map(fmtRatio).join(" ")}` +
      `${" ".repeat(30)}${large.join("/").padStart(11)}`,
  );
}
for (const subject of SUBJECTS.filter((candidate) => !only || candidate.name.includes(only))) {
  for (const [shape, make] of Object.entries(SHAPES)) {
    const times: (number | null)[] = [];
    let floor = 0;
    const large: string[] = [];
    for (const size of SIZES) {
      const previous = times[times.length - 1];
      if (previous === null || (previous !== undefined && previous > GIVE_UP_MS)) {
        times.push(null);
        continue;
      }
      const text = make(size);
      const run = subject.prepare(text);
      const ms = time(run);
      times.push(ms);
      if (LARGE_AT.includes(size) && ms <= GIVE_UP_MS) large.push(fmtKb(largeObjectsMade(run)));
      if (size === SIZES[SIZES.length - 1]) floor = time(() => onePass(text));
    }
    const steps = times.slice(1).map((ms, i) => (ms === null || times[i] === null ? null : ms / times[i]!));
    // A call of a few microseconds is mostly its fixed cost and the processor's caches, and its
    // steps say little about growth.
    const bad =
      steps.some((step, i) => step !== null && step > STEP_CEILING && (times[i + 1] ?? 0) > STEP_FROM_MS) ||
      times.some((ms) => ms === null) ||
      (times[times.length - 1] ?? Infinity) > CALL_CEILING_MS;
    if (bad) over++;
    const last = times[times.length - 1];
    console.log(
      `${subject.name.padEnd(24)}${shape.padEnd(20)}${times.map(fmt).join(" ")}   ${steps.map(fmtRatio).join(" ")}` +
        `   ${fmt(floor)}  ${last === null ? "   -   " : `${(last / floor).toFixed(0).padStart(6)}x`}${bad ? "  OVER" : "      "}` +
        `  ${large.join("/").padStart(11)}`,
    );
  }
}
// The renderer beside plain marked: at most 1.5x it on each shape.
if (!only || "renderEntryHtml".includes(only)) over += printRendererRows(SIZES, time, renderEntryHtml, sanitizeEntryHtml, GIVE_UP_MS);
console.log(`\n${over === 0 ? "every row" : `${over} rows not`} within ${STEP_CEILING}x per step and ${CALL_CEILING_MS} ms at 640k`);
const load = (averages: number[]) => averages.map((average) => average.toFixed(1)).join(" ");
console.log(`load (1, 5, 15 min) ${load(loadAtStart)} at the start, ${load(loadavg())} at the end`);
