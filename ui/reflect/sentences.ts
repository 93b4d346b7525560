// An entry's sentences as Reflect reads them: the body without its quoted lines, reduced to plain
// text, cut at its end marks, each sentence long enough to stand on its own.
import { markdownToPlain } from "../journal/entryFormat";

export const MIN_CANDIDATE_WORDS = 5;

export function words(text: string): string[] {
  return text.split(/\s+/).filter((word) => word !== "");
}

// A line is quoted when its first character other than white space (as a pattern's \s reads it)
// is ">".
function isQuotedLine(body: string, lineStart: number, mark: number): boolean {
  return /^\s*$/.test(body.slice(lineStart, mark));
}

/**
 * The body without its quoted lines, as joining the other lines with line feeds leaves it: each
 * quoted line goes with the line feed after it, and a run of them that ends the body with the one
 * before the run. Only the lines holding a ">" are looked at: splitting a body of many blank lines
 * into an array of them and joining it again cost more than all the rest of the reading.
 */
export function dropQuotedLines(body: string): string {
  const pieces: string[] = [];
  let copied = 0;
  // Where the run of quoted lines that ends at `copied` began, or -1 when the line before is kept.
  let runStart = -1;
  for (let mark = body.indexOf(">"); mark >= 0; ) {
    const lineStart = body.lastIndexOf("\n", mark - 1) + 1;
    const lineFeed = body.indexOf("\n", mark);
    const lineEnd = lineFeed < 0 ? body.length : lineFeed;
    if (isQuotedLine(body, lineStart, mark)) {
      if (lineStart !== copied) runStart = -1;
      if (runStart < 0) {
        runStart = lineStart;
        pieces.push(body.slice(copied, lineStart));
      }
      copied = lineFeed < 0 ? lineEnd : lineFeed + 1;
      if (lineFeed < 0 && runStart > 0) {
        // The run ends the body: the line feed before it goes instead, which the last piece ends with.
        pieces[pieces.length - 1] = pieces[pieces.length - 1].slice(0, -1);
      }
    }
    if (lineFeed < 0) break;
    mark = body.indexOf(">", lineFeed + 1);
  }
  if (pieces.length === 0) return body;
  pieces.push(body.slice(copied));
  return pieces.join("");
}

function isSentenceEnd(ch: string): boolean {
  return ch === "." || ch === "!" || ch === "?";
}

// A sentence is a run of characters other than line feeds and end marks, with the run of end
// marks that closes it; a run that meets a line end first is no sentence. Walked once: a pattern
// for this retried every character of a long line without an end mark.
function sentenceRuns(plain: string): string[] {
  const runs: string[] = [];
  let i = 0;
  while (i < plain.length) {
    const ch = plain[i];
    if (ch === "\n" || isSentenceEnd(ch)) {
      i++;
      continue;
    }
    let end = i;
    while (end < plain.length && plain[end] !== "\n" && !isSentenceEnd(plain[end])) end++;
    if (end < plain.length && plain[end] !== "\n") {
      let past = end;
      while (past < plain.length && isSentenceEnd(plain[past])) past++;
      runs.push(plain.slice(i, past));
      i = past;
    } else {
      i = end;
    }
  }
  return runs;
}

export function extractSentences(body: string): string[] {
  const plain = markdownToPlain(dropQuotedLines(body));
  const sentences: string[] = [];
  for (const run of sentenceRuns(plain)) {
    const sentence = run.trim();
    if (words(sentence).length >= MIN_CANDIDATE_WORDS) sentences.push(sentence);
  }
  return sentences;
}
