// How much a sentence reads as a reflection worth bringing back: long enough to say something,
// not a question, not an account of errands, and more so when it speaks of feelings or begins
// with "I think", "I feel" and the like.
import { words } from "./sentences";

export const MAX_SENTENCE_WORDS = 50;
export const MIN_SCORED_WORDS = 8;
export const LENGTH_CREDIT = 0.4;
export const MAX_CREDITED_WORDS = 30;
export const FEELING_CREDIT = 2;
export const I_STATEMENT_CREDIT = 5;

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

// A whole word is one not joined to a letter or digit on either side, in any script.
const FEELING_RE = new RegExp(`(?<![\\p{L}\\p{N}_])(?:${FEELING_WORDS.join("|")})(?![\\p{L}\\p{N}_])`, "giu");
const I_STATEMENT_RE = new RegExp(`^i\\s+(?:${I_STATEMENT_WORDS.join("|")})\\b`, "i");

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
