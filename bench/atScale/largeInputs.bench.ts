// Start-up beside inputs far larger than their kind: a 50 MB note waiting in the phone inbox of the
// 3,000-entry journal, and a 200 MB replay file (or one whose session pastes 30 MB before typing
// on) in the folder of the entry Reflect quotes from, each against the same journal without it,
// from the page's start to the first view, the median of several starts taken in turns. Run with
// `bench/run.sh at-scale`; it prints figures and asserts nothing.
import { createWriteStream } from "node:fs";
import { cp, mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { finished } from "node:stream/promises";
import { generatedJournal } from "../../ui/driver/generatedJournal";
import { firstView, median, ROUNDS, row, type FirstView } from "./firstViewOfJournal";

const MB = 1024 * 1024;

async function copyOf(root: string, name: string): Promise<string> {
  const copy = join(await mkdtemp(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), `nimbrel-${name}-`)), "Journal");
  await cp(root, copy, { recursive: true });
  return copy;
}

/** A replay file of `size` bytes or more, written a piece at a time: `lead` (a paste) and then keys. */
async function writeReplay(path: string, size: number, lead = ""): Promise<void> {
  await mkdir(dirname(path), { recursive: true });
  const out = createWriteStream(path);
  out.write(`${JSON.stringify({ type: "meta", t: 0, sessionId: "bench", startedAt: "2024-01-01T09:00:00.000Z", initialText: "" })}\n`);
  let pos = 0;
  let t = 0;
  let written = 0;
  if (lead !== "") {
    const line = `${JSON.stringify({ type: "insert", t, pos, text: lead })}\n`;
    out.write(line);
    written += line.length;
    pos += lead.length;
  }
  const words = "the long evening went on and on while the rain kept at the window ";
  while (written < size) {
    const lines: string[] = [];
    for (let i = 0; i < 10_000; i++, pos++, t += 90) lines.push(JSON.stringify({ type: "insert", t, pos, text: words[pos % words.length] }));
    const chunk = `${lines.join("\n")}\n`;
    written += chunk.length;
    if (!out.write(chunk)) await new Promise<void>((resolve) => out.once("drain", () => resolve()));
  }
  out.end();
  await finished(out);
}

// A journal of one entry: Reflect can quote from nothing else, so the replay is on its standout.
const single = await generatedJournal("large-inputs-single", { entries: 1 });
const entryFolder = (root: string) => join(root, "entries", single.metas[0].filename.replace(/\.md$/, ""), "replays");
const bigReplay = await copyOf(single.root, "replay-200mb");
await writeReplay(join(entryFolder(bigReplay), "2024-01-01T09-00-00.000Z.jsonl"), 200 * MB);
const pasteReplay = await copyOf(single.root, "replay-30mb-paste");
await writeReplay(join(entryFolder(pasteReplay), "2024-01-01T09-00-00.000Z.jsonl"), 100_000, "x".repeat(30 * MB));

const journal = await generatedJournal("large-inputs");
const withNote = await copyOf(journal.root, "inbox-50mb");
const notePath = join(withNote, "inbox", "a-long-paste.txt");
const paragraph = "A line of a very long note pasted from somewhere, kept going far past any phone note.\n\n";
const note = paragraph.repeat(Math.ceil((50 * MB) / paragraph.length));

interface Row {
  name: string;
  figure: string;
  floor: string;
  /** Run before each start of the figure's journal. */
  before?: () => Promise<void>;
}
const rows: Row[] = [
  {
    name: "First view with a 50 MB inbox note",
    figure: withNote,
    floor: journal.root,
    // Put back each time, should a start have taken it in.
    before: async () => {
      await mkdir(dirname(notePath), { recursive: true });
      await writeFile(notePath, note);
    },
  },
  { name: "First view with a 200 MB replay on the standout's entry", figure: bigReplay, floor: single.root },
  { name: "First view with a replay pasting 30 MB before the standout's entry is typed", figure: pasteReplay, floor: single.root },
];

const starts = rows.map(() => ({ figure: [] as FirstView[], floor: [] as FirstView[] }));
for (let round = 0; round < ROUNDS; round++) {
  for (const [i, shape] of rows.entries()) {
    starts[i].floor.push(await firstView(shape.floor));
    await shape.before?.();
    starts[i].figure.push(await firstView(shape.figure));
  }
}
for (const [i, shape] of rows.entries()) {
  const figure = median(starts[i].figure.map((start) => start.view));
  const floor = median(starts[i].floor.map((start) => start.view));
  const reflect = starts[i].figure.filter((start) => start.reflect).length;
  console.log(row(`${shape.name} (${ROUNDS} starts, median; floor: the same journal without it; Reflect first in ${reflect})`, figure, floor));
}
// Hundreds of megabytes of journals are not left behind.
for (const root of [single.root, bigReplay, pasteReplay, journal.root, withNote]) await rm(dirname(root), { recursive: true, force: true });
process.exit(0);
