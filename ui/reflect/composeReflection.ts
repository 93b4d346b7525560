// A reflection from entries already read: every sentence scored and weighed, one standout among
// the best, the writer's own questions, and a label naming the period the entries span. The seed
// is the only chance in it, so the same entries and seed give the same reflection.
import { MONTH_NAMES } from "../journal/naturalDate";
import { scoreSentence, MIN_SCORED_WORDS } from "./sentenceScore";
import { extractSentences, words } from "./sentences";
import { newestFirst, timeOf } from "./timestamps";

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

export interface ReadEntry {
  body: string;
  created: string;
  /** The `created` of the entry file itself, which names the period; `created` when not given. */
  fileCreated?: string;
}

export type SentenceWeight = (sentence: string) => number;

interface StandoutCandidate {
  sd: ReflectionLine;
  score: number;
}

export const STANDOUT_KEEP_RATIO = 0.2;
export const STANDOUT_CHOICES = 5;
export const QUESTION_LIMIT = 4;

// United States English month and day ("March 14"), in local time. Spelled out by hand: building
// a locale formatter costs milliseconds, more than the rest of a label's work together.
export function periodDate(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return "";
  return `${MONTH_NAMES[date.getMonth()]} ${date.getDate()}`.toUpperCase();
}

function weightOf(weight: SentenceWeight | undefined, sentence: string): number {
  const value = weight?.(sentence);
  return typeof value === "number" && Number.isFinite(value) ? value : 1;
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
