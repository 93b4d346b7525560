// Reflect's reflection: a past period of the journal (reflectionPeriod.ts), a sample of its
// entries read afresh, every sentence scored (sentenceScore.ts) and weighed by what the writer did
// with it, and one standout sentence with up to four of the writer's own questions and a label for
// the period (composeReflection.ts). Randomness comes only from Math.random and time only from the
// clock, so a build is reproducible under fixed ones.
import { errorText } from "../host/errorText";
import { ensureDir, shownName, type DirHandle } from "../host/storage";
import { readEntryFile } from "../journal/entryFiles";
import { parseEntryFor } from "../journal/entryFormat";
import { foldedText } from "../journal/foldMap";
import { highlightTexts } from "../journal/highlights";
import { ENTRIES_DIR, type EntryMeta } from "../journal/journalIndex";
import { notedSentenceChains, notesOfSentence, type Note } from "../journal/notes";
import { composeReflection, type ReadEntry, type Reflection, type SentenceWeight } from "./composeReflection";
import { loadEngagementStore } from "./engagementFile";
import { isReflectEngagementOn } from "./engagementPreference";
import { emptyEngagementStore } from "./engagementRecords";
import { foldedContainment } from "./foldedContainment";
import { choosePool, samplePool } from "./reflectionPeriod";
import { makeSentenceWeigher } from "./sentenceWeight";

export { extractSentences, MIN_CANDIDATE_WORDS } from "./sentences";
export {
  composeReflection,
  periodDate,
  QUESTION_LIMIT,
  STANDOUT_CHOICES,
  STANDOUT_KEEP_RATIO,
  type ReadEntry,
  type Reflection,
  type ReflectionLine,
  type SentenceWeight,
} from "./composeReflection";
export {
  dayOfYear,
  FALLBACK_POOL_SIZE,
  LONGER_WINDOW_DAYS,
  ON_THIS_DAY_LABEL,
  RECENT_WINDOW_DAYS,
  RECENTLY_LABEL,
  SAME_DAY_WINDOW_DAYS,
  SAMPLE_LIMIT,
  samplePool,
} from "./reflectionPeriod";
export {
  FEELING_CREDIT,
  FEELING_WORDS,
  I_STATEMENT_CREDIT,
  I_STATEMENT_WORDS,
  LENGTH_CREDIT,
  MAX_CREDITED_WORDS,
  MAX_SENTENCE_WORDS,
  MIN_SCORED_WORDS,
  MUNDANE_START,
  scoreSentence,
} from "./sentenceScore";
export { loadStandoutScript, STANDOUT_SCRIPT_BUDGET_MS } from "./standoutScript";

export interface ReflectionBundle {
  reflection: Reflection;
  isHighlighted: (sentence: string) => boolean;
  isNoted: (sentence: string) => boolean;
  notesOf: (sentence: string) => Note[];
}

export const SEED_RANGE = 100;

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
async function readSampled(root: DirHandle, record: EntryMeta): Promise<ReadEntry | null> {
  try {
    if (typeof record.filename !== "string" || typeof record.created !== "string") return null;
    // A file that is not text is left out: a highlight or note made on its line would rewrite it.
    const text = await readEntryFile(root, record.filename);
    const entry = parseEntryFor(text, { id: record.id, created: record.created, modified: record.modified });
    return { body: reflectedBody(entry.body), created: record.created, fileCreated: entry.created };
  } catch (error) {
    console.warn(`[reflect] skipped ${shownName(String(record.filename))}: ${errorText(error)}`);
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

  // A journal folder that has gone fails the build here rather than reading as one without entries.
  await ensureDir(root, ENTRIES_DIR);
  const read = (await Promise.all(sample.map((record) => readSampled(root, record)))).filter(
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
