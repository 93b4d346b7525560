// Reflect's reflection: a past period of the journal, a sample of its entries read afresh, every
// sentence scored, and one standout sentence with up to four of the writer's own questions and a
// label for the period. Randomness comes only from Math.random and time only from the clock, so a
// build is reproducible under fixed ones.
import { ensureDir, readText, shownName, type DirHandle } from "../host/storage";
import { parseEntryFor } from "../journal/entryFormat";
import { foldedText, highlightTexts } from "../journal/foldMap";
import { ENTRIES_DIR, type EntryMeta } from "../journal/journalIndex";
import { MONTH_NAMES } from "../journal/naturalDate";
import { notedSentenceChains, notesOfSentence, type Note } from "../journal/notes";
import { loadTypingScript, type TypingScript } from "../replay/typingScript";
import {
  emptyEngagementStore,
  isReflectEngagementOn,
  loadEngagementStore,
  makeSentenceWeigher,
} from "./engagement";
import { foldedContainment } from "./foldedContainment";
import { extractSentences, words } from "./sentences";

export { extractSentences, MIN_CANDIDATE_WORDS } from "./sentences";

export interface ReflectionLine {
  text: string;
  /** The `created` of the line's index record: the view finds its entry by this exact string. */
  date: string;
}

export interface Reflection {
  standout: ReflectionLine | null;
  questions: ReflectionLine[];
  periodLabel: string;
}

export interface ReflectionBundle {
  reflection: Reflection;
  isHighlighted: (sentence: string) => boolean;
  isNoted: (sentence: string) => boolean;
  notesOf: (sentence: string) => Note[];
}

export interface ReadEntry {
  body: string;
  created: string;
  /** The `created` of the entry file itself, which names the period; `created` when not given. */
  fileCreated?: string;
}

interface StandoutCandidate {
  sd: ReflectionLine;
  score: number;
}

export type SentenceWeight = (sentence: string) => number;

export const RECENT_WINDOW_DAYS = 30;
export const SAME_DAY_WINDOW_DAYS = 7;
export const LONGER_WINDOW_DAYS = 90;
export const FALLBACK_POOL_SIZE = 20;
export const SAMPLE_LIMIT = 40;
export const MAX_SENTENCE_WORDS = 50;
export const MIN_SCORED_WORDS = 8;
export const LENGTH_CREDIT = 0.4;
export const MAX_CREDITED_WORDS = 30;
export const FEELING_CREDIT = 2;
export const I_STATEMENT_CREDIT = 5;
export const STANDOUT_KEEP_RATIO = 0.2;
export const STANDOUT_CHOICES = 5;
export const QUESTION_LIMIT = 4;
export const SEED_RANGE = 100;

export const ON_THIS_DAY_LABEL = "ON THIS DAY";
export const RECENTLY_LABEL = "RECENTLY";

export const MUNDANE_START: readonly string[] = [
  "went", "had", "got", "bought", "made", "ate", "watched", "walked", "drove", "took",
  "called", "saw", "came", "left", "used", "tried", "needed", "wanted", "started", "finished",
  "worked", "played", "spent", "stayed", "checked", "picked", "dropped", "set", "ran",
];

export const FEELING_WORDS: readonly string[] = [
  "feel", "feels", "feeling", "felt", "wonder", "wonders", "wondering", "wondered",
  "think", "thinks", "thinking", "thought", "hope", "hopes", "hoping", "hoped",
  "fear", "fears", "fearing", "feared", "love", "loves", "loving", "loved",
  "miss", "misses", "missing", "missed", "realize", "realizes", "realizing", "realized",
  "believe", "believes", "believing", "believed", "doubt", "doubts", "doubting", "doubted",
  "lonely", "anxious", "grateful", "confused", "happy", "sad", "angry", "excited", "worried",
  "proud", "ashamed", "hurt", "broken", "lost", "found", "free", "alive", "tired", "exhausted",
  "peaceful", "restless", "empty", "full", "whole", "changed",
];

export const I_STATEMENT_WORDS: readonly string[] = [
  "think", "feel", "wonder", "realize", "believe", "keep", "find", "notice", "know", "want",
  "need", "wish", "hope", "fear", "miss", "love", "hate", "remember", "forget", "understand",
  "question", "doubt", "struggle", "try", "learn", "see", "hear", "sense", "cannot", "can't",
  "don't", "didn't", "won't", "wouldn't",
];

const DAY_MS = 86_400_000;

// A whole word is one not joined to a letter or digit on either side, in any script.
const FEELING_RE = new RegExp(`(?<![\\p{L}\\p{N}_])(?:${FEELING_WORDS.join("|")})(?![\\p{L}\\p{N}_])`, "giu");
const I_STATEMENT_RE = new RegExp(`^i\\s+(?:${I_STATEMENT_WORDS.join("|")})\\b`, "i");

function timeOf(timestamp: unknown): number {
  return typeof timestamp === "string" ? new Date(timestamp).getTime() : Number.NaN;
}

export function dayOfYear(date: Date): number {
  const start = new Date(date.getFullYear() - 1, 11, 31);
  return Math.floor((date.getTime() - start.getTime()) / DAY_MS);
}

// United States English month and day ("March 14"), in local time. Spelled out by hand: building
// a locale formatter costs milliseconds, more than the rest of a label's work together.
export function periodDate(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return "";
  return `${MONTH_NAMES[date.getMonth()]} ${date.getDate()}`.toUpperCase();
}

export function scoreSentence(sentence: string): number {
  const trimmed = sentence.trim();
  const n = words(trimmed).length;
  if (n < MIN_SCORED_WORDS || n > MAX_SENTENCE_WORDS || trimmed.endsWith("?")) return 0;
  const lower = trimmed.toLowerCase();
  if (MUNDANE_START.some((word) => lower.startsWith(word))) return 0;
  let score = Math.min(n, MAX_CREDITED_WORDS) * LENGTH_CREDIT;
  score += (trimmed.match(FEELING_RE)?.length ?? 0) * FEELING_CREDIT;
  if (I_STATEMENT_RE.test(trimmed)) score += I_STATEMENT_CREDIT;
  return score;
}

function weightOf(weight: SentenceWeight | undefined, sentence: string): number {
  const value = weight?.(sentence);
  return typeof value === "number" && Number.isFinite(value) ? value : 1;
}

// Newest first; a time that does not parse sorts after every real one.
function newestFirst(a: number, b: number): number {
  if (Number.isNaN(a)) return Number.isNaN(b) ? 0 : 1;
  if (Number.isNaN(b)) return -1;
  return b - a;
}

function periodLabelOf(entries: readonly ReadEntry[]): string {
  const dated = entries
    .map((entry) => entry.fileCreated ?? entry.created)
    .map((created) => ({ created, time: timeOf(created) }))
    .filter(({ time }) => !Number.isNaN(time));
  if (dated.length === 0) return "";
  let oldest = dated[0];
  let newest = dated[0];
  for (const item of dated) {
    if (item.time < oldest.time) oldest = item;
    if (item.time > newest.time) newest = item;
  }
  const a = periodDate(oldest.created);
  const b = periodDate(newest.created);
  return a === b ? a : `${a} \u2014 ${b}`;
}

export function composeReflection(entries: readonly ReadEntry[], seed = 0, weight?: SentenceWeight): Reflection {
  const ordered = entries
    .map((entry) => ({ entry, time: timeOf(entry.created) }))
    .sort((x, y) => newestFirst(x.time, y.time))
    .map(({ entry }) => entry);

  const questions: ReflectionLine[] = [];
  const askedIdentities = new Set<string>();
  const candidates = new Map<string, StandoutCandidate>();
  for (const entry of ordered) {
    for (const sentence of extractSentences(entry.body)) {
      if (sentence.endsWith("?")) {
        if (words(sentence).length < MIN_SCORED_WORDS) continue;
        const identity = sentence.toLowerCase();
        if (askedIdentities.has(identity)) continue;
        askedIdentities.add(identity);
        questions.push({ text: sentence, date: entry.created });
        continue;
      }
      const score = scoreSentence(sentence);
      const weighted = score > 0 ? score * weightOf(weight, sentence) : 0;
      if (weighted <= 0) continue;
      const held = candidates.get(entry.created);
      if (!held || weighted > held.score) {
        candidates.set(entry.created, { sd: { text: sentence, date: entry.created }, score: weighted });
      }
    }
  }

  const ranked = [...candidates.values()].sort((x, y) => y.score - x.score);
  const best = ranked.length > 0 ? ranked[0].score : 0;
  const kept = ranked.filter((candidate) => candidate.score >= best * STANDOUT_KEEP_RATIO);
  const whole = Math.floor(seed);
  const choices = Math.min(kept.length, STANDOUT_CHOICES);
  const standout = choices > 0 ? kept[((whole % choices) + choices) % choices].sd : null;

  const order = ((whole % 7) + 7) % 7;
  const asked = order <= 3 ? [...questions].reverse() : [...questions];
  const chosen = weight
    ? asked
        .map((line) => ({ line, value: weightOf(weight, line.text) }))
        .sort((x, y) => y.value - x.value)
        .map(({ line }) => line)
    : asked;

  return {
    standout,
    questions: chosen.slice(0, QUESTION_LIMIT),
    periodLabel: periodLabelOf(entries),
  };
}

// ---- Choosing and reading the period ----

interface Pool {
  records: EntryMeta[];
  label: string | null;
}

function daysBefore(now: Date, days: number): number {
  const moment = new Date(now.getTime());
  moment.setDate(moment.getDate() - days);
  return moment.getTime();
}

// Each record's time is parsed once, into a flat array: the index may hold tens of thousands.
function choosePool(metas: readonly EntryMeta[], now: Date): Pool {
  const times = new Float64Array(metas.length);
  metas.forEach((meta, i) => {
    times[i] = timeOf(meta.created);
  });
  const where = (test: (time: number) => boolean) => metas.filter((_, i) => test(times[i]));

  const recentFrom = daysBefore(now, RECENT_WINDOW_DAYS);
  const recent = where((time) => time >= recentFrom);
  if (recent.length > 0) return { records: recent, label: null };

  const year = now.getFullYear();
  const today = dayOfYear(now);
  const sameTimeOfYear = where((time) => {
    if (Number.isNaN(time)) return false;
    const date = new Date(time);
    if (date.getFullYear() === year) return false;
    // The wrap counts every year as 366 days long, so the turn of the year is never a wall.
    const d = Math.abs(dayOfYear(date) - today);
    return Math.min(d, 366 - d) <= SAME_DAY_WINDOW_DAYS;
  });
  if (sameTimeOfYear.length > 0) return { records: sameTimeOfYear, label: ON_THIS_DAY_LABEL };

  const longerFrom = daysBefore(now, LONGER_WINDOW_DAYS);
  const longer = where((time) => time >= longerFrom);
  if (longer.length > 0) return { records: longer, label: RECENTLY_LABEL };

  const order = metas.map((_, i) => i).sort((x, y) => newestFirst(times[x], times[y]));
  return { records: order.slice(0, FALLBACK_POOL_SIZE).map((i) => metas[i]), label: null };
}

export function samplePool<T>(pool: readonly T[]): T[] {
  const step = pool.length > SAMPLE_LIMIT ? Math.floor(pool.length / SAMPLE_LIMIT) : 1;
  const sample: T[] = [];
  for (let i = 0; i < pool.length && sample.length < SAMPLE_LIMIT; i += step) sample.push(pool[i]);
  return sample;
}

/**
 * How much of one entry's body a build reads: an entry longer than this (a pasted book, a log) is
 * read up to the last line break before it, so that one entry cannot hold up the start-up that
 * waits for the build. About 25,000 words; the rest of the sample is read whole.
 */
export const REFLECT_ENTRY_CHARS = 150_000;

/** The body as far as a build reads it. */
export function reflectedBody(body: string): string {
  if (body.length <= REFLECT_ENTRY_CHARS) return body;
  const lineBreak = body.lastIndexOf("\n", REFLECT_ENTRY_CHARS);
  return body.slice(0, lineBreak > 0 ? lineBreak : REFLECT_ENTRY_CHARS);
}

// The lines keep the `created` of the record they were read for: an entry without front matter
// gets a new one at every parse, and a record may lag behind its file, yet a line must still lead
// back to the record the view looks it up by. The period is named by the files' own dates.
async function readSampled(entriesDir: DirHandle, record: EntryMeta): Promise<ReadEntry | null> {
  try {
    if (typeof record.filename !== "string" || typeof record.created !== "string") return null;
    const text = await readText(entriesDir, record.filename.split("/"));
    const entry = parseEntryFor(text, { id: record.id, created: record.created, modified: record.modified });
    return { body: reflectedBody(entry.body), created: record.created, fileCreated: entry.created };
  } catch (error) {
    console.warn(`[reflect] skipped ${shownName(String(record.filename))}: ${error instanceof Error ? error.message : String(error)}`);
    return null;
  }
}

// Each chain of texts runs from a text to ever longer ones that start with it: a sentence inside
// any of them is inside the longest, and one that holds any of them holds the shortest.
function containmentTest(chains: readonly (readonly string[])[]): ((sentence: string) => boolean) | null {
  if (chains.length === 0) return null;
  const longest = foldedContainment(chains.map((chain) => chain[chain.length - 1]));
  const shortest = foldedContainment(chains.map((chain) => chain[0]));
  return (sentence) => {
    const folded = foldedText(sentence);
    if (folded === "") return false;
    return longest.inside(folded) || shortest.holds(folded);
  };
}

const never = () => false;

export async function buildReflection(root: DirHandle, metas: readonly EntryMeta[]): Promise<ReflectionBundle | null> {
  if (metas.length === 0) return null;
  const now = new Date();
  const pool = choosePool(metas, now);
  const sample = samplePool(pool.records);

  const entriesDir = await ensureDir(root, ENTRIES_DIR);
  const read = (await Promise.all(sample.map((record) => readSampled(entriesDir, record)))).filter(
    (entry): entry is ReadEntry => entry !== null,
  );
  if (read.length === 0) return null;

  const highlightTest = containmentTest(read.flatMap((entry) => highlightTexts(entry.body).map((text) => [text])));
  const noteTest = containmentTest(read.flatMap((entry) => notedSentenceChains(entry.body)));
  const notesOf = (sentence: string): Note[] => {
    for (const entry of read) {
      const notes = notesOfSentence(entry.body, sentence);
      if (notes.length > 0) return notes;
    }
    return [];
  };

  let weight: SentenceWeight | undefined;
  if (isReflectEngagementOn()) {
    const store = await loadEngagementStore(root);
    weight = makeSentenceWeigher(store, now.getTime(), highlightTest ?? undefined, noteTest ?? undefined);
  } else if (highlightTest || noteTest) {
    weight = makeSentenceWeigher(emptyEngagementStore(), undefined, highlightTest ?? undefined, noteTest ?? undefined);
  }

  const seed = Math.floor(Math.random() * SEED_RANGE);
  const reflection = composeReflection(read, seed, weight);
  if (reflection.standout === null && reflection.questions.length === 0) return null;
  if (pool.label !== null) reflection.periodLabel = pool.label;

  return {
    reflection,
    isHighlighted: highlightTest ?? never,
    isNoted: noteTest ?? never,
    notesOf,
  };
}

/**
 * How long finding the standout's typing script may take. Start-up waits for it; a script that
 * is not found by then is not shown, and the sentence appears without being typed.
 */
export const STANDOUT_SCRIPT_BUDGET_MS = 1000;

export async function loadStandoutScript(
  root: DirHandle,
  metas: readonly EntryMeta[],
  reflection: Reflection,
): Promise<TypingScript | null> {
  try {
    const standout = reflection.standout;
    if (!standout) return null;
    const record = metas.find((meta) => meta.created === standout.date);
    if (!record) return null;
    return await loadTypingScript(root, record, standout.text, {
      deadline: performance.now() + STANDOUT_SCRIPT_BUDGET_MS,
    });
  } catch {
    return null;
  }
}
