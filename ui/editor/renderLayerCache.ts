// The render layer's content for a body that changes a keystroke at a time. Highlighting the whole
// body on every key cost most of a keystroke in a long entry; here the body is cut into pieces
// that no Markdown rule can reach across, each piece is highlighted and cut into its lines alone,
// and a keystroke works again only on the pieces around what it changed: those before and after
// are taken over from the last body without being read again. The HTML is exactly what
// `highlightMarkdown` gives for the whole body, and the lines exactly what `splitRenderLines` cuts
// from it.
import { endsCleanly } from "./highlightCuts";
import { highlightMarkdown } from "./highlightMarkdown";
import { splitPieceLines, splitRenderLinesWithTail, type LineRun } from "./renderLayerLines";

// A piece ends after a blank line, or after any line once it is this long: a keystroke then works
// on a few thousand characters also in a paragraph that never ends.
const LONG_PIECE = 4096;
const LINE_FEED = 10;
// Text of pieces no longer in the body kept beyond the body's own length, for a change undone.
const FORGET_AFTER = 65536;

// One piece's text, its HTML and its lines (null when its HTML leaves an element open at its end),
// the last two worked out when first asked. Pieces of the same text share one.
interface Piece {
  text: string;
  html?: string;
  lines?: LineRun | null;
}

// How the last body was cut. Each piece's lines are in one run; a run is one piece's lines, or
// those of pieces whose HTML runs on into the next, and the last run holds the tail.
interface Cut {
  starts: number[];
  pieces: Piece[];
  runOf: number[];
  runs: LineRun[];
}

interface Layout extends Cut {
  body: string;
  tail: string;
}

export class RenderLayerCache {
  private layout: Layout | null = null;
  private known = new Map<string, Piece>();
  private knownLength = 0;
  /** How many pieces the last body was cut into, and how many of them had to be highlighted. */
  pieceCount = 0;
  highlightedLast = 0;

  /** `highlightMarkdown(body)`, reusing the pieces of the bodies given before. */
  highlight(body: string): string {
    return this.update(body, this.layout?.tail ?? "")
      .pieces.map((piece) => this.htmlOf(piece))
      .join("");
  }

  /**
   * `splitRenderLines(highlightMarkdown(body) + tail)` as runs of lines, one per piece of the body
   * (a piece whose HTML leaves an element open runs on into the next). A run of pieces that did
   * not change since the last body is the same array as then.
   */
  layerLines(body: string, tail: string): LineRun[] {
    return this.update(body, tail).runs.slice();
  }

  /**
   * The first runs of `layerLines(body, tail)` that hold at least `lines` lines, highlighting no
   * piece after them; null when they would take the body's last piece (the one the tail joins).
   * The pieces are kept for the whole body's runs after.
   */
  firstRuns(body: string, lines: number): LineRun[] | null {
    this.highlightedLast = 0;
    const runs: LineRun[] = [];
    let count = 0;
    let carried = "";
    for (let pos = 0; pos < body.length && (count < lines || carried !== ""); ) {
      const end = this.pieceEnd(body, pos);
      if (end === body.length) return null;
      const piece = this.pieceOf(body.slice(pos, end));
      const html = this.htmlOf(piece);
      pos = end;
      let run: LineRun | null = null;
      if (carried === "") {
        if (piece.lines === undefined) piece.lines = splitPieceLines(html);
        if (piece.lines) run = piece.lines;
        else carried = html;
      } else {
        carried += html;
        run = splitPieceLines(carried);
        if (run) carried = "";
      }
      if (run) {
        runs.push(run);
        count += run.length;
      }
    }
    return count >= lines ? runs : null;
  }

  private update(body: string, tail: string): Layout {
    const before = this.layout;
    this.highlightedLast = 0;
    if (before && before.body === body && before.tail === tail) return before;
    // The last body's lists are changed in place: copied at every keystroke, a long body's were
    // most of the keystroke's cost.
    const layout: Layout = before ?? { body, tail, starts: [], pieces: [], runOf: [], runs: [] };
    const count = layout.starts.length;
    // Where the bodies differ: a piece that starts after `sameFrom` with no run open starts as the
    // last body's piece `shift` characters before it, and everything from there is as it was.
    let head = 0;
    let sameFrom = body.length;
    let shift = 0;
    if (before) {
      const prefix = commonPrefix(before.body, body);
      const suffix = commonSuffix(before.body, body, Math.min(before.body.length, body.length) - prefix);
      sameFrom = body.length - suffix;
      shift = body.length - before.body.length;
      // A piece that ended where the new body does would be its last one, which holds the tail.
      head = headPieces(layout, Math.min(prefix, body.length - 1));
    }
    const firstRun = head > 0 ? layout.runOf[head - 1] + 1 : 0;
    const cut: Cut = { starts: [], pieces: [], runOf: [], runs: [] };
    let pos = head > 0 ? layout.starts[head] : 0;
    let carried = "";
    // The first of the last body's pieces taken over as they were.
    let kept = count;
    for (let old = head; pos < body.length; ) {
      if (carried === "" && pos >= sameFrom) {
        old = indexFrom(layout.starts, pos - shift, old);
        if (old < count && layout.starts[old] === pos - shift && startsRun(layout, old)) {
          kept = old;
          break;
        }
      }
      const end = this.pieceEnd(body, pos);
      const piece = this.pieceOf(body.slice(pos, end));
      const html = this.htmlOf(piece);
      cut.starts.push(pos);
      cut.pieces.push(piece);
      cut.runOf.push(firstRun + cut.runs.length);
      pos = end;
      if (pos === body.length) {
        cut.runs.push(splitRenderLinesWithTail(carried + html, tail));
      } else if (carried === "") {
        if (piece.lines === undefined) piece.lines = splitPieceLines(html);
        if (piece.lines) cut.runs.push(piece.lines);
        else carried = html;
      } else {
        carried += html;
        const lines = splitPieceLines(carried);
        if (lines) {
          cut.runs.push(lines);
          carried = "";
        }
      }
    }
    if (body.length === 0) cut.runs.push(splitRenderLinesWithTail("", tail));
    const keptRun = kept < count ? layout.runOf[kept] : layout.runs.length;
    const runShift = firstRun + cut.runs.length - keptRun;
    for (let i = kept; i < count; i++) {
      layout.starts[i] += shift;
      layout.runOf[i] += runShift;
    }
    replaceRange(layout.starts, head, kept, cut.starts);
    replaceRange(layout.pieces, head, kept, cut.pieces);
    replaceRange(layout.runOf, head, kept, cut.runOf);
    replaceRange(layout.runs, firstRun, keptRun, cut.runs);
    const tailChanged = kept < count && tail !== layout.tail;
    layout.body = body;
    layout.tail = tail;
    if (tailChanged) this.redoLastRun(layout);
    this.layout = layout;
    this.pieceCount = layout.pieces.length;
    this.forgetOldPieces(layout);
    return layout;
  }

  /** The last run again, for a new tail after pieces that did not change. */
  private redoLastRun(layout: Layout): void {
    const lastRun = layout.runs.length - 1;
    let html = "";
    for (let i = layout.runOf.length - 1; i >= 0 && layout.runOf[i] === lastRun; i--) {
      html = this.htmlOf(layout.pieces[i]) + html;
    }
    layout.runs[lastRun] = splitRenderLinesWithTail(html, layout.tail);
  }

  /**
   * Where the piece from `start` ends: after a blank line that follows some text, or any line once
   * it is long, that ends cleanly. Blank lines with nothing before them in the piece stay in it: a
   * piece for each of a long run of them made the cache's lists, and the list of runs that every
   * keystroke hands out, as long as the run.
   */
  private pieceEnd(body: string, start: number): number {
    let end = start;
    let checkFrom = start;
    let holdsText = false;
    for (;;) {
      const lineBreak = body.indexOf("\n", end);
      if (lineBreak < 0 || lineBreak + 1 >= body.length) return body.length;
      if (lineBreak > end) holdsText = true;
      end = lineBreak + 1;
      const blank = holdsText && lineBreak > start && body.charCodeAt(lineBreak - 1) === LINE_FEED;
      if ((!blank && end - start < LONG_PIECE) || end < checkFrom) continue;
      if (endsCleanly(body.slice(start, end))) return end;
      // A piece that cannot end yet is tried again only once it is a quarter longer: the checks
      // then read it a bounded number of times however long it grows.
      checkFrom = end + ((end - start) >> 2);
    }
  }

  private pieceOf(text: string): Piece {
    let piece = this.known.get(text);
    if (!piece) {
      piece = { text };
      this.known.set(text, piece);
      this.knownLength += text.length;
    }
    return piece;
  }

  private htmlOf(piece: Piece): string {
    if (piece.html === undefined) {
      piece.html = highlightMarkdown(piece.text);
      this.highlightedLast++;
    }
    return piece.html;
  }

  // Pieces the body no longer has are let go once they hold as much text as the body.
  private forgetOldPieces(layout: Layout): void {
    if (this.knownLength <= 2 * layout.body.length + FORGET_AFTER) return;
    this.known = new Map();
    this.knownLength = 0;
    for (const piece of layout.pieces) {
      if (this.known.has(piece.text)) continue;
      this.known.set(piece.text, piece);
      this.knownLength += piece.text.length;
    }
  }
}

/** Puts `items` in the place of `list`'s items from `from` to `to`. */
function replaceRange<T>(list: T[], from: number, to: number, items: readonly T[]): void {
  if (items.length === to - from) {
    for (let k = 0; k < items.length; k++) list[from + k] = items[k];
  } else if (items.length <= 4096) {
    list.splice(from, to - from, ...items);
  } else {
    const rest = list.slice(to);
    list.length = from;
    for (const item of items) list.push(item);
    for (const item of rest) list.push(item);
  }
}

/** How many of the last body's first pieces, whole runs that end by `prefix`, the next body shares. */
function headPieces(layout: Layout, prefix: number): number {
  // The last piece ended where the body did, which a longer body may not.
  let head = Math.min(indexFrom(layout.starts, prefix + 1, 0), layout.starts.length) - 1;
  while (head > 0 && !startsRun(layout, head)) head--;
  return Math.max(head, 0);
}

function startsRun(layout: Layout, index: number): boolean {
  return index === 0 || layout.runOf[index] !== layout.runOf[index - 1];
}

/** The first index at or after `from` whose value is at least `value`, in ascending `values`. */
function indexFrom(values: readonly number[], value: number, from: number): number {
  let low = from;
  let high = values.length;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (values[mid] < value) low = mid + 1;
    else high = mid;
  }
  return low;
}

// The bodies are compared a stretch at a time, each stretch twice as long as the last that was
// the same: the engine compares a stretch far faster than a loop over its characters.
const FIRST_STRETCH = 256;

function commonPrefix(a: string, b: string): number {
  const most = Math.min(a.length, b.length);
  let at = 0;
  let stretch = FIRST_STRETCH;
  while (at < most) {
    const to = Math.min(most, at + stretch);
    if (a.slice(at, to) === b.slice(at, to)) {
      at = to;
      stretch *= 2;
    } else if (to - at <= 16) {
      while (a.charCodeAt(at) === b.charCodeAt(at)) at++;
      return at;
    } else {
      stretch = (to - at) >> 1;
    }
  }
  return at;
}

/** How many characters `a` and `b` end alike with, at most `most`. */
function commonSuffix(a: string, b: string, most: number): number {
  let at = 0;
  let stretch = FIRST_STRETCH;
  while (at < most) {
    const to = Math.min(most, at + stretch);
    if (a.slice(a.length - to, a.length - at) === b.slice(b.length - to, b.length - at)) {
      at = to;
      stretch *= 2;
    } else if (to - at <= 16) {
      while (a.charCodeAt(a.length - 1 - at) === b.charCodeAt(b.length - 1 - at)) at++;
      return at;
    } else {
      stretch = (to - at) >> 1;
    }
  }
  return at;
}
