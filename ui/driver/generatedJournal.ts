// A journal that looks like years of real use, for the benchmarks and end-to-end tests that need
// one at scale: by default 3,000 entries over eight years, each of 100 to 600 words in paragraphs,
// some with a highlight, a note or a photo. The generator is seeded, so every run writes the same
// files; the entry files and index records are made by the program's own writers.
import { mkdir, mkdtemp, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { entryFilename, serializeEntry, toLocalIso, type Entry } from "../journal/entryFormat";
import { INDEX_VERSION, makeEntryMeta, type EntryMeta } from "../journal/journalIndex";

export interface GeneratedJournalOptions {
  /** How many entries (3,000 unless told). */
  entries?: number;
  /** Over how many years before `now` they spread (eight unless told). */
  years?: number;
  seed?: number;
  /** The newest moment an entry may have; the present unless told. */
  now?: Date;
  /** Whether `meta/index.json` is written (true unless told). */
  withIndex?: boolean;
}

export interface GeneratedJournal {
  root: string;
  /** The index records, newest first, as the program keeps them. */
  metas: EntryMeta[];
  words: number;
  photos: number;
}

// A 64 x 48 JPEG, small enough that a photo costs the journal little and real enough to decode.
const PHOTO_JPEG = Buffer.from(
  "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAoHBwgHBgoICAgLCgoLDhgQDg0NDh0VFhEYIx8lJCIfIiEmKzcvJik0KSEiMEExNDk7Pj4+JS5ESUM8SDc9Pjv/" +
    "2wBDAQoLCw4NDhwQEBw7KCIoOzs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozv/wAARCAAwAEADASIAAhEBAxEB/8QAFgAB" +
    "AQEAAAAAAAAAAAAAAAAAAAQF/8QAFhABAQEAAAAAAAAAAAAAAAAAABNh/8QAFgEBAQEAAAAAAAAAAAAAAAAAAAUE/8QAFhEBAQEAAAAAAAAAAAAAAAAAABIT/9oA" +
    "DAMBAAIRAxEAPwDdqVR1KpmapaypVHUqZlrKlUdSpmWsqVR1KmZaOuldRV0rqhmx2trpXUVdK6Zlra6V1FXSumZa2uldRV0rpmWjqVR1KqObHaypVHUqZlrKlUdS" +
    "pmWsqVR1KmZb/9k=",
  "base64",
);

const DAY_MS = 86_400_000;
const HIGHLIGHT_SHARE = 0.3;
const NOTE_SHARE = 0.12;
const PHOTO_SHARE = 0.16;

// A fixed linear congruential generator: the same seed gives the same journal on every machine.
function randomSource(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const SUBJECTS = ["I", "We", "The kids", "Mum", "My sister", "The neighbour", "Nobody", "Everyone at work", "The dog", "Sam"];
const VERBS = [
  "walked down to", "talked for an hour about", "kept thinking about", "finally fixed", "forgot about", "laughed at",
  "spent the afternoon on", "wrote a letter about", "argued over", "cleaned up after", "waited for", "planned",
];
const OBJECTS = [
  "the river path", "the old kitchen table", "a letter from home", "the garden fence", "the late train", "the rain on the window",
  "the long meeting", "a cup of strong coffee", "the bus that never came", "the market on the square", "the first snow",
  "the book I had put off", "the small things that went right", "the noise upstairs", "the summer plans", "the hill behind the house",
];
const TAILS = [
  "before it got dark", "and it felt good", "which surprised me", "for no reason at all", "like we used to",
  "and then it was evening", "while the radio played", "without saying much", "and I was grateful", "until the light went",
];
const QUESTIONS = ["Why do I always wait so long?", "What would I tell myself a year ago?", "Is this what a good week feels like?"];

function pick<T>(random: () => number, items: readonly T[]): T {
  return items[Math.floor(random() * items.length)];
}

function sentence(random: () => number): string {
  if (random() < 0.05) return pick(random, QUESTIONS);
  return `${pick(random, SUBJECTS)} ${pick(random, VERBS)} ${pick(random, OBJECTS)} ${pick(random, TAILS)}.`;
}

const wordCount = (text: string) => text.split(/\s+/).filter(Boolean).length;

function paragraphs(random: () => number, words: number): string[] {
  const result: string[] = [];
  let written = 0;
  while (written < words) {
    const sentences = Array.from({ length: 2 + Math.floor(random() * 6) }, () => sentence(random));
    const paragraph = sentences.join(" ");
    result.push(paragraph);
    written += wordCount(paragraph);
  }
  return result;
}

interface GeneratedEntry {
  entry: Entry;
  filename: string;
  photo: string | null;
}

function generateEntry(random: () => number, index: number, created: string): GeneratedEntry {
  const parts = paragraphs(random, 100 + Math.floor(random() * 500));
  if (random() < HIGHLIGHT_SHARE) {
    const at = Math.floor(random() * parts.length);
    const firstEnd = parts[at].indexOf(". ");
    parts[at] = firstEnd > 0 ? `==${parts[at].slice(0, firstEnd + 1)}==${parts[at].slice(firstEnd + 1)}` : `==${parts[at]}==`;
  }
  const withNote = random() < NOTE_SHARE;
  if (withNote) parts[0] = `${parts[0]}[^1]`;
  const photo = random() < PHOTO_SHARE ? "photo_001.jpg" : null;
  if (photo) parts.splice(1, 0, `![](${photo})`);
  if (withNote) parts.push(`[^1]: ${sentence(random)}`);
  const suffix = index.toString(16).padStart(4, "0");
  const entry: Entry = {
    id: `generated-${suffix}`,
    created,
    modified: created,
    source: "written",
    photos: photo ? [photo] : [],
    body: parts.join("\n\n"),
  };
  return { entry, filename: `${created.slice(0, 4)}/${entryFilename(created, suffix)}`, photo };
}

/** Writes the generated journal into `root` (which need not exist yet). */
export async function writeGeneratedJournal(root: string, options: GeneratedJournalOptions = {}): Promise<GeneratedJournal> {
  const count = options.entries ?? 3000;
  const spanMs = (options.years ?? 8) * 365.25 * DAY_MS;
  const now = (options.now ?? new Date()).getTime();
  const random = randomSource(options.seed ?? 20_261_217);
  // Evenly spread with a little jitter, so every week of every year has its entries, as a
  // journal kept for years does.
  const times = Array.from({ length: count }, (_, i) => now - ((i + random() * 0.9) / count) * spanMs);
  const metas: EntryMeta[] = [];
  let words = 0;
  let photos = 0;
  const madeFolders = new Set<string>();
  for (const [index, time] of times.entries()) {
    const { entry, filename, photo } = generateEntry(random, index, toLocalIso(new Date(time)));
    const year = filename.slice(0, 4);
    if (!madeFolders.has(year)) {
      await mkdir(join(root, "entries", year), { recursive: true });
      madeFolders.add(year);
    }
    await writeFile(join(root, "entries", filename), serializeEntry(entry));
    if (photo) {
      const assets = join(root, "entries", filename.replace(/\.md$/, ""));
      await mkdir(assets, { recursive: true });
      await writeFile(join(assets, photo), PHOTO_JPEG);
      photos += 1;
    }
    words += wordCount(entry.body);
    metas.push(makeEntryMeta(entry, filename));
  }
  await mkdir(join(root, "meta"), { recursive: true });
  if (options.withIndex ?? true) {
    await writeFile(join(root, "meta", "index.json"), JSON.stringify({ version: INDEX_VERSION, metas }));
  }
  return { root, metas, words, photos };
}

/** The generated journal in a fresh folder named "Journal" under the run's temporary folder. */
export async function generatedJournal(name: string, options: GeneratedJournalOptions = {}): Promise<GeneratedJournal> {
  const parent = await mkdtemp(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), `nimbrel-${name}-`));
  return writeGeneratedJournal(join(parent, "Journal"), options);
}
