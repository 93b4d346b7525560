// Opening a 10 MB entry from the Timeline: from the click on its card to the Entry view's first
// painted frame, for each shape of large entry that has frozen the view, against an entry of one
// paragraph of plain words of the same size from the same run. Each row also prints the longest
// the page went without answering (the longest gap between turns of a 10 ms timer) from the click
// to the first frame, and then for the 3 s after it. Run it with `bench/run.sh at-scale` (every
// file in bench/atScale) or alone with vite-node from ui/; it prints figures and asserts nothing.
import { seedJournal, type SeededEntry } from "../../ui/driver/largeJournals";
import { inPage, startNimbrel, waitUntil } from "../../ui/driver/nimbrel";
import { errorText } from "../../ui/host/errorText";

const SIZE = Number(process.env.NIMBREL_LARGE_ENTRY_BYTES ?? 10_000_000);
const ROUNDS = Number(process.env.NIMBREL_BENCH_ROUNDS ?? 1);
// Past this, the entry counts as not shown.
const GIVE_UP_MS = 110_000;
const AFTER_FIRST_FRAME_MS = 3000;

function repeatTo(unit: string, size: number): string {
  return unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
}

function manyNotes(size: number): string {
  const refs: string[] = [];
  const definitions: string[] = [];
  let length = 0;
  for (let n = 0; length < size; n++) {
    const ref = `A thought that I had on day ${n}.[^n${n}] `;
    const definition = `[^n${n}]: And a note on it.\n`;
    refs.push(ref);
    definitions.push(definition);
    length += ref.length + definition.length;
  }
  return `${refs.join("")}\n\n${definitions.join("")}`;
}

interface Shape {
  name: string;
  body: string;
  notesView: "inline" | "traditional";
}

const allShapes: Shape[] = [
  { name: "one paragraph (floor)", body: repeatTo("words run on without an end ", SIZE), notesView: "inline" },
  {
    name: "linked lines in one paragraph",
    body: repeatTo("A line with [a link](https://example.com/page), *some emphasis* and ==a highlight==.\n", SIZE),
    notesView: "inline",
  },
  { name: "linked paragraphs", body: repeatTo("A [short link](https://example.com/p) here.\n\n", SIZE), notesView: "inline" },
  { name: "many notes, inline", body: manyNotes(SIZE), notesView: "inline" },
  { name: "many notes, traditional", body: manyNotes(SIZE), notesView: "traditional" },
  { name: "headings and lines", body: repeatTo("## Day\nWoke early and walked.\nThe river was high.\n", SIZE), notesView: "inline" },
  { name: "=== lines", body: repeatTo("===\n", SIZE), notesView: "inline" },
  { name: "fence lines", body: repeatTo("````;\n````\n", SIZE), notesView: "inline" },
  { name: "unclosed code spans", body: repeatTo("a `b ``c ", SIZE), notesView: "inline" },
  { name: "links broken by `", body: repeatTo("[not a `link](/foo`) ", SIZE), notesView: "inline" },
];

// NIMBREL_LARGE_ENTRY_SHAPES="fence lines,=== lines" runs those beside the floor alone.
const only = process.env.NIMBREL_LARGE_ENTRY_SHAPES?.split(",");
const shapes = allShapes.filter((shape, i) => i === 0 || !only || only.includes(shape.name));

// In the page, on the Timeline: clicks the entry's card and times its first painted frame, with
// the longest gaps of a 10 ms timer before and after it.
const OPEN_ENTRY = `async (load, giveUpMs, afterMs) => {
  let last = performance.now();
  let longest = 0;
  let ticking = true;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (ticking) setTimeout(tick, 10);
  };
  setTimeout(tick, 10);
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));
  const start = performance.now();
  document.querySelector("article.entry-card").click();
  while (!document.querySelector(".entry-view__content > *")) {
    if (performance.now() - start > giveUpMs) { ticking = false; return null; }
    await frame();
  }
  await frame();
  const shown = performance.now() - start;
  const beforeFrame = longest;
  longest = 0;
  last = performance.now();
  await new Promise((resolve) => setTimeout(resolve, afterMs));
  ticking = false;
  return { shown, beforeFrame, afterFrame: longest };
}`;

interface Opened {
  shown: number;
  beforeFrame: number;
  afterFrame: number;
}

async function openEntry(shape: Shape, journal: string): Promise<Opened | null> {
  const session = await startNimbrel({ settings: { rootPath: journal } });
  try {
    const count = (selector: string) => inPage<number>(session, `async (load, selector) => document.querySelectorAll(selector).length`, selector);
    await waitUntil(async () => (await count(".app__main > *")) > 0 || undefined, "the program to open");
    await inPage(session, `async (load, view) => localStorage.setItem("nimbrel:notes-view", view)`, shape.notesView);
    // Ctrl+2 (WebDriver's key codes for Control and for letting it go): the Timeline.
    await (await session.driver.switchTo().activeElement()).sendKeys("\uE009", "2", "\uE000");
    await waitUntil(async () => (await count("article.entry-card")) > 0 || undefined, "the Timeline");
    return await inPage<Opened | null>(session, OPEN_ENTRY, GIVE_UP_MS, AFTER_FIRST_FRAME_MS);
  } catch (error) {
    // A page that stops answering the driver counts as not shown; the other shapes still run.
    console.warn(`[bench] ${shape.name}: ${errorText(error)}`);
    return null;
  } finally {
    await session.stop();
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const entry = (body: string, i: number): SeededEntry => ({ id: `large-entry-${i}`, created: "2024-03-14T10:00:00.000Z", body });
const journals = await Promise.all(shapes.map((shape, i) => seedJournal(`large-entry-${i}`, [entry(shape.body, i)])));
const results = shapes.map(() => [] as (Opened | null)[]);
// Taken in turns, so that a slower stretch of the machine falls on every shape.
for (let round = 0; round < ROUNDS; round++) {
  for (const [i, shape] of shapes.entries()) results[i].push(await openEntry(shape, journals[i]));
}
const summary = (opened: (Opened | null)[]) => {
  const shown = opened.filter((one): one is Opened => one !== null);
  if (shown.length < opened.length) return null;
  return { shown: median(shown.map((one) => one.shown)), beforeFrame: Math.max(...shown.map((one) => one.beforeFrame)), afterFrame: Math.max(...shown.map((one) => one.afterFrame)) };
};
const floor = summary(results[0]);
const mb = (SIZE / 1_000_000).toFixed(0);
for (const [i, shape] of shapes.entries()) {
  if (i === 0) continue;
  const opened = summary(results[i]);
  const name = `A ${mb} MB entry opens: ${shape.name}`.padEnd(56);
  if (!opened || !floor) {
    console.log(`${name} not shown within ${GIVE_UP_MS / 1000} s (floor ${floor ? floor.shown.toFixed(0) : "-"} ms)  ratio -`);
    continue;
  }
  console.log(
    `${name} ${opened.shown.toFixed(0).padStart(6)} ms / ${floor.shown.toFixed(0)} ms, ` +
      `+${(opened.shown - floor.shown).toFixed(0)} ms, longest task ${opened.beforeFrame.toFixed(0)} ms to the first frame and ` +
      `${opened.afterFrame.toFixed(0)} ms after  ratio ${(opened.shown / floor.shown).toFixed(2)}x`,
  );
}
process.exit(0);
