// Where in a recorded session a sentence first stands in the text: literally, or once the text is
// read as a reader sees it (the fold). The text before each operation does not hold the sentence,
// so only what an operation changed can have made it appear; the search keeps the places of the few
// characters that decide how far a change can reach, so that most operations cost a few lookups and
// none folds the whole body.
import { foldedText, type TextSpan } from "../journal/foldMap";
import { appearedNear, FoldContext, foldToEnd, linePrefix } from "./foldStretch";
import { ReplayBuffer, type AppliedOp } from "./replayBuffer";

/** A sentence to look for in texts, folded once rather than at every look. */
export interface SentenceProbe {
  sentence: string;
  folded: string;
}

export function sentenceProbe(sentence: string): SentenceProbe {
  return { sentence, folded: foldedText(sentence) };
}

/** Whether a text holds the sentence literally, or once both are read as a reader sees them. */
export function textContainsSentence(text: string, probe: SentenceProbe): boolean {
  if (text.includes(probe.sentence)) return true;
  // Folding never lengthens a text, so a text shorter than the folded sentence cannot hold it.
  return probe.folded !== "" && text.length >= probe.folded.length && foldedText(text).includes(probe.folded);
}

// ---- How far back a change reaches ----
//
// The fold walks the text once from its start, each step deciding from what lies at and a little
// after it. A step before a change that reads nothing the change touched decides and writes the
// same as before it, so an appearance the change made ends at or after the first step that reads
// the changed text. Most steps read at most "https://" ahead; the far readers are a bracket's
// search for its closing mark and what follows it, and a line prefix, which reads its whole run of
// marks. An appearance ends with the sentence's last character (the fold writes every character
// but a blank from that same character in the source): where none stands at or after the earliest
// place the change can reach, the operation cannot have made one.

/** How far ahead the step that reads furthest, an address's "https://", looks. */
const ADDRESS_LOOKAHEAD = 8;
const CLOSE_SQUARE = 0x5d;
const ADDRESS_STARTS = ["http://", "https://"];

// Whether the text from i up to `at` is the start of an address mark, whose step reads on into `at`.
function opensAddressInto(text: ReplayBuffer, i: number, at: number): boolean {
  return ADDRESS_STARTS.some((mark) => {
    if (at - i >= mark.length) return false;
    for (let k = i; k < at; k++) if (text.codeAt(k) !== mark.charCodeAt(k - i)) return false;
    return true;
  });
}

// The steps that read the character after their own: an escape, an image's "!", a note's "[" and
// a highlight's first "=".
function readsNext(code: number): boolean {
  return code === 0x5c || code === 0x21 || code === 0x5b || code === 0x3d;
}

/**
 * The earliest offset at which an appearance that the change at `at` made can end, the changed
 * line's prefix aside. A literal one takes in a changed character or the join of a cut.
 */
function changeFloor(text: ReplayBuffer, at: number, closeSquareBit: number, closeRoundBit: number): number {
  let floor = readsNext(text.codeAt(at - 1)) ? at - 1 : at;
  for (let i = Math.max(0, at - ADDRESS_LOOKAHEAD); i < at; i++) {
    if (text.codeAt(i) === 0x68 && opensAddressInto(text, i, at)) {
      floor = Math.min(floor, i);
      break;
    }
  }
  // A "]" written or taken away, or one just before the change (whose next character decides a link
  // or a note), changes what every "[" since the "]" before it closes on; "!" stands before one.
  if (text.codeAt(at - 1) === CLOSE_SQUARE || text.touched & closeSquareBit) {
    floor = Math.min(floor, firstOpenSince(text, text.lastBefore("]", at - 1), at));
  }
  // A ")" written or taken away changes where every link target opened since the last ")" ends.
  if (text.touched & closeRoundBit) {
    const paren = text.lastBefore(")", at);
    floor = Math.min(floor, firstOpenSince(text, text.lastBefore("]", paren - 1), at));
  }
  return floor;
}

// One before the first "[" after `after` and before `at` (where an "!" may stand), or `at` for none.
function firstOpenSince(text: ReplayBuffer, after: number, at: number): number {
  const open = text.firstAfter("[", after);
  return open >= 0 && open < at ? open - 1 : at;
}

// The reach of one line's prefix, kept while the text it read stays as it was: typing at the end of
// a long run of list or quote marks would otherwise read the whole run again at every key.
class PrefixReaches {
  private start = -1;
  private reach = -1;

  changedAt(at: number): void {
    if (this.start >= 0 && at <= this.reach + 1) this.start = -1;
  }

  of(text: ReplayBuffer, start: number): number {
    if (start !== this.start) {
      this.start = start;
      this.reach = linePrefix(text, start).reach;
    }
    return this.reach;
  }
}

function endingsOf(probe: SentenceProbe): string {
  const last = probe.sentence[probe.sentence.length - 1];
  return probe.folded === "" ? last : last + probe.folded[probe.folded.length - 1];
}

function lastEnding(text: ReplayBuffer, endings: string): number {
  let last = -1;
  for (let i = 0; i < endings.length; i++) last = Math.max(last, text.lastOf(endings[i]));
  return last;
}

// Every character the fold writes but a blank is a character of the source, so a text that holds
// the sentence, literally or folded, holds each character of the folded sentence as many times as
// it does. Counted as the text changes, this rules out most operations at once while some
// character is still missing from the text.
class CharacterNeeds {
  /** For each character of the sentence, how many more the text needs (below zero, a surplus). */
  private readonly wanting = new Int32Array(0x10000);
  private readonly wanted = new Uint8Array(0x10000);
  private missing = 0;

  constructor(sentence: string, text: string) {
    for (let i = 0; i < sentence.length; i++) {
      const code = sentence.charCodeAt(i);
      if (code === 0x20) continue;
      this.wanted[code] = 1;
      if (this.wanting[code]++ === 0) this.missing++;
    }
    this.change(text, 1);
  }

  get met(): boolean {
    return this.missing === 0;
  }

  change(text: string, sign: 1 | -1): void {
    for (let i = 0; i < text.length; i++) {
      const code = text.charCodeAt(i);
      if (this.wanted[code] === 0) continue;
      const before = this.wanting[code];
      const after = before - sign;
      this.wanting[code] = after;
      if (before > 0 && after <= 0) this.missing--;
      else if (before <= 0 && after > 0) this.missing++;
    }
  }
}

export interface SentenceFound {
  /** The index of the first operation after which the text holds the sentence. */
  op: number;
  /** The text after that operation. */
  text: ReplayBuffer;
  /** Where the text before the operation and after it first read differently: the sentence ends at or after it. */
  floor: number;
  /** The text each operation up to `op` took away, by the operation's index, where it took any. */
  removed: Map<number, string>;
}

/**
 * The first operation after which the text holds the sentence, starting from `initialText`, which
 * does not hold it; null when none does or when the `performance.now()` deadline passes first.
 */
export function searchSession(
  ops: readonly AppliedOp[],
  probe: SentenceProbe,
  initialText: string,
  deadline = Infinity,
): SentenceFound | null {
  const reach = probe.sentence.length;
  const endings = endingsOf(probe);
  const text = new ReplayBuffer(initialText, endings);
  const needs = new CharacterNeeds(probe.folded === "" ? probe.sentence : probe.folded, initialText);
  const closeSquareBit = text.bitOf("]");
  const closeRoundBit = text.bitOf(")");
  const brackets = text.bitOf("[") | closeSquareBit | text.bitOf("(") | closeRoundBit;
  const prefixes = new PrefixReaches();
  const context = new FoldContext();
  const removed = new Map<number, string>();
  // With a deadline every operation asks the clock: one operation can insert megabytes, and a
  // few hundred such between two looks would run far past any budget.
  const timed = deadline !== Infinity;
  for (let k = 0; k < ops.length; k++) {
    if (timed && performance.now() > deadline) return null;
    const op = ops[k];
    if (op.type === "addPhoto") continue;
    const pos = Math.min(op.pos, text.length);
    const at = Math.trunc(pos);
    const end = op.type === "delete" ? pos : pos + op.text.length;
    if (op.type !== "insert") {
      const taken = text.removedBy(op);
      needs.change(taken, -1);
      if (taken !== "") removed.set(k, taken);
    }
    if (op.type !== "delete") needs.change(op.text, 1);
    text.apply(op);
    prefixes.changedAt(at);
    context.changedAt(at);
    if (!needs.met) continue;
    const ending = lastEnding(text, endings);
    if (ending < 0) continue;
    const bracketed = (text.touched & brackets) !== 0;
    let floor = changeFloor(text, at, closeSquareBit, closeRoundBit);
    // The prefix step of the changed line writes nothing before the line's start, and is asked
    // about only when it can matter.
    const prefixFloor = () => {
      const lineStart = text.lastBefore("\n", at) + 1;
      return lineStart - 1 < floor && prefixes.of(text, lineStart) >= at - 2 ? lineStart - 1 : floor;
    };
    if (ending < floor || bracketed) {
      floor = prefixFloor();
      if (ending < floor) continue;
    }
    // A literal appearance overlaps what the operation changed.
    if (text.slice(Math.max(0, pos - reach), end + reach).includes(probe.sentence)) {
      return { op: k, text, floor: Math.min(floor, prefixFloor()), removed };
    }
    if (probe.folded === "") continue;
    // A bracket written or taken away changes how the fold reads the text after it, up to its end.
    const appeared = bracketed
      ? appearedNear(text, probe.folded, Math.max(0, floor), text.length, context)
      : appearedNear(text, probe.folded, pos, end, context);
    if (appeared) return { op: k, text, floor: Math.min(floor, prefixFloor()), removed };
  }
  return null;
}

/**
 * Where the folded sentence first stands in the text the search found it in: as `findFoldedRange`
 * over the whole text finds it, folding only from where the text first read differently on.
 */
export function foundRange(found: SentenceFound, sentence: string): TextSpan | null {
  const folded = foldedText(sentence);
  if (folded === "") return null;
  const fold = foldToEnd(found.text, Math.max(0, found.floor), folded.length + 1);
  const at = fold.text.indexOf(folded);
  if (at < 0) return null;
  return { a: fold.map[at], b: fold.map[at + folded.length - 1] + 1 };
}
