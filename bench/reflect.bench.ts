// Reflect's costs over a real journal folder on disk: building a reflection over a journal of
// 10,000 entries (time and peak heap), against reading and parsing the same sampled entry files
// plainly; and parsing a replay file of 100,000 records, against JSON.parse of each line alone.
// Run it with `bench/run.sh reflect`; it prints figures and asserts nothing.
import { promises as fs } from "node:fs";
import { dirname, join } from "node:path";
import v8 from "node:v8";
import vm from "node:vm";
import { desktopHandle, ensureDir, readText, type DirHandle } from "../ui/host/storage";
import { installNodeHost } from "../ui/host/testing/nodeHost";
import { entryFilename, parseEntry, serializeEntry, toLocalIso } from "../ui/journal/entryFormat";
import type { EntryMeta } from "../ui/journal/journalIndex";
import { readReplayFile, writeReplayFile } from "../ui/journal/replayFiles";
import { parseReplayLines, type ReplayEvent } from "../ui/journal/replayRecorder";
import { buildReflection, samplePool } from "../ui/reflect/reflection";
import { parseReplaySession } from "../ui/replay/replayModel";

const ENTRIES = 10_000;
const SPAN_DAYS = 1000;
const RECORDS = 100_000;
const ROUNDS = 15;
const DAY_MS = 86_400_000;

v8.setFlagsFromString("--expose-gc");
const collectGarbage = vm.runInNewContext("gc") as () => void;

// A fixed generator, so every run measures the same journal.
function generator(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const WORDS = [
  "morning", "light", "river", "garden", "kitchen", "letter", "train", "window", "quiet", "rain",
  "friend", "mother", "city", "road", "summer", "winter", "table", "coffee", "music", "evening",
];
const OPENINGS = ["I think", "I feel", "The", "We", "I wonder if", "Today the", "Somehow the", "I keep"];
const FEELINGS = ["happy", "tired", "grateful", "lost", "free", "worried", "alive", "changed"];

function sentence(random: () => number): string {
  const length = 6 + Math.floor(random() * 14);
  const words = [OPENINGS[Math.floor(random() * OPENINGS.length)]];
  for (let i = 0; i < length; i++) {
    words.push(random() < 0.1 ? FEELINGS[Math.floor(random() * FEELINGS.length)] : WORDS[Math.floor(random() * WORDS.length)]);
  }
  return words.join(" ") + (random() < 0.15 ? "?" : ".");
}

function body(random: () => number): string {
  const paragraphs: string[] = [];
  const count = 1 + Math.floor(random() * 4);
  for (let p = 0; p < count; p++) {
    const sentences = Array.from({ length: 2 + Math.floor(random() * 5) }, () => sentence(random));
    if (random() < 0.2) sentences[0] = `==${sentences[0]}==`;
    paragraphs.push(sentences.join(" "));
  }
  return paragraphs.join("\n\n");
}

async function generateJournal(rootPath: string, now: number): Promise<EntryMeta[]> {
  const random = generator(7);
  const metas: EntryMeta[] = [];
  for (let i = 0; i < ENTRIES; i++) {
    const created = toLocalIso(new Date(now - random() * SPAN_DAYS * DAY_MS));
    const name = entryFilename(created, i.toString(16).padStart(4, "0"));
    const filename = `${created.slice(0, 4)}/${name}`;
    const text = body(random);
    const path = join(rootPath, "entries", filename);
    await fs.mkdir(dirname(path), { recursive: true });
    await fs.writeFile(path, serializeEntry({ id: `e${i}`, created, modified: created, source: "written", photos: [], body: text }));
    metas.push({ id: `e${i}`, filename, created, modified: created, source: "written", preview: "", hasPhotos: false });
  }
  return metas;
}

interface Measured<T> {
  ms: number[];
  peakBytes: number[];
  result: T;
}

// The peak is the highest heap seen above the collected baseline, sampled every millisecond while
// the work runs and once at its end.
async function measure<T>(work: () => Promise<T>): Promise<Measured<T>> {
  const ms: number[] = [];
  const peakBytes: number[] = [];
  let result!: T;
  for (let round = 0; round < ROUNDS; round++) {
    collectGarbage();
    const baseline = process.memoryUsage().heapUsed;
    let peak = baseline;
    const sampler = setInterval(() => {
      peak = Math.max(peak, process.memoryUsage().heapUsed);
    }, 1);
    const start = performance.now();
    result = await work();
    ms.push(performance.now() - start);
    peak = Math.max(peak, process.memoryUsage().heapUsed);
    clearInterval(sampler);
    peakBytes.push(peak - baseline);
  }
  return { ms, peakBytes, result };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const fmtMs = (value: number) => `${value.toFixed(2).padStart(8)} ms`;
const fmtMb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(2).padStart(7)} MB`;
const ratio = (value: number, floor: number) => `${(value / floor).toFixed(2)}x`;

function replayRecords(): ReplayEvent[] {
  const random = generator(11);
  const events: ReplayEvent[] = [
    { type: "meta", t: 0, sessionId: "bench", startedAt: "2024-03-14T10:00:00.000+00:00", initialText: "" },
  ];
  let length = 0;
  for (let i = 1; i < RECORDS; i++) {
    const t = i * 120;
    if (length > 0 && random() < 0.1) {
      events.push({ type: "delete", t, pos: length - 1, length: 1 });
      length -= 1;
    } else {
      const ch = String.fromCharCode(97 + Math.floor(random() * 26));
      events.push({ type: "insert", t, pos: length, text: random() < 0.15 ? " " : ch });
      length += 1;
    }
  }
  return events;
}

async function main(): Promise<void> {
  const host = await installNodeHost();
  try {
    const root: DirHandle = desktopHandle(host.root);
    const now = Date.now();
    console.log(`Generating a journal of ${ENTRIES} entries over ${SPAN_DAYS} days...`);
    const metas = await generateJournal(host.root, now);

    // The same records the build reads: this journal always has entries in its last 30 days.
    const recentFrom = new Date(now);
    recentFrom.setDate(recentFrom.getDate() - 30);
    const sampled = samplePool(metas.filter((meta) => new Date(meta.created).getTime() >= recentFrom.getTime()));
    const readPlainly = async () => {
      const entries = await ensureDir(root, "entries");
      return Promise.all(sampled.map(async (meta) => parseEntry(await readText(entries, meta.filename.split("/")))));
    };

    await buildReflection(root, metas);
    await readPlainly();
    const build = await measure(() => buildReflection(root, metas));
    const floor = await measure(readPlainly);
    console.log(`Building a reflection over ${ENTRIES} entries (${sampled.length} sampled), ${ROUNDS} rounds:`);
    console.log(
      `  buildReflection                 median ${fmtMs(median(build.ms))}   peak heap ${fmtMb(median(build.peakBytes))}`,
    );
    console.log(
      `  floor: read + parse the sample  median ${fmtMs(median(floor.ms))}   peak heap ${fmtMb(median(floor.peakBytes))}`,
    );
    console.log(
      `  ratio                           time ${ratio(median(build.ms), median(floor.ms))}   peak heap ${ratio(median(build.peakBytes), median(floor.peakBytes))}`,
    );
    console.log(`  standout: ${JSON.stringify(build.result?.reflection.standout?.text ?? null)}`);

    const record = { filename: "2024/2024-03-14_100000_beef.md" };
    const fileName = "2024-03-14T10-00-00.000+00-00.jsonl";
    await writeReplayFile(root, record, fileName, replayRecords());
    const replayFolder = join(host.root, "entries", "2024", "2024-03-14_100000_beef", "replays");
    const text = await fs.readFile(join(replayFolder, fileName), "utf8");
    const fromText = await measure(async () => parseReplaySession(parseReplayLines(text)));
    const jsonOnly = await measure(async () => text.split("\n").filter((line) => line !== "").map((line) => JSON.parse(line)));
    const fromFile = await measure(async () => parseReplaySession(await readReplayFile(root, record, fileName)));
    console.log(`Parsing a replay file of ${RECORDS} records (${(text.length / 1024 / 1024).toFixed(1)} MB), ${ROUNDS} rounds:`);
    console.log(`  parseReplayLines + parseReplaySession  median ${fmtMs(median(fromText.ms))}`);
    console.log(`  floor: JSON.parse of each line         median ${fmtMs(median(jsonOnly.ms))}`);
    console.log(`  ratio                                  ${ratio(median(fromText.ms), median(jsonOnly.ms))}`);
    console.log(`  the same read through the host         median ${fmtMs(median(fromFile.ms))}   (${fromFile.result?.ops.length} ops)`);
  } finally {
    await host.dispose();
  }
}

void main();
