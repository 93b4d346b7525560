// The render layer's content for a body that changes a keystroke at a time. Highlighting the whole
// body on every key cost most of a keystroke in a long entry; here the body is cut into pieces at
// blank lines that no Markdown rule can reach across, each piece is highlighted and cut into its
// lines alone and kept, and a keystroke does that again only for the piece it changed. The HTML is
// exactly what `highlightMarkdown` gives for the whole body, and the lines exactly what
// `splitRenderLines` cuts from it.
import { highlightMarkdown } from "./highlightMarkdown";
import { splitPieceLines, splitRenderLines, type LineRun } from "./renderLayerLines";

// Rules whose matches could run over a blank line: bracketed links, images and notes (their
// `[^\]]*` and `[^)]*` parts take line breaks) and fenced code blocks. Everything else stays on
// its line. Escaped characters and code spans hide the brackets in them before those rules run,
// and images hide theirs before the links and notes; the check below does the same.
const ESCAPED_RE = /\\([*_#[\]()\\`~\-!])/g;
const CODE_SPAN_RE = /`([^`\n]+)`/g;
const IMAGE_RE = /!\[([^\]]*)\]\(([^)]*)\)/g;
const FENCE_LINE_RE = /^```/m;

// A piece that has grown past this and still cannot end is taken with the rest of the body.
const MAX_PIECE = 8192;

const closedAfterLast = (text: string, open: string, close: string): boolean =>
  text.lastIndexOf(open) < text.lastIndexOf(close) || !text.includes(open);

/**
 * Whether no rule's match can run from `piece` (ending in a blank line, starting where no match
 * runs in from before) into the text after it: no fence line in it, and after its escapes, code
 * spans and images are hidden, every "[" and "(" closed again after the last one opened.
 */
function endsCleanly(piece: string): boolean {
  if (FENCE_LINE_RE.test(piece)) return false;
  const hidden = piece.replace(ESCAPED_RE, "e").replace(CODE_SPAN_RE, "c");
  if (!closedAfterLast(hidden, "[", "]") || !closedAfterLast(hidden, "(", ")")) return false;
  const imagesHidden = hidden.replace(IMAGE_RE, "i");
  return closedAfterLast(imagesHidden, "[", "]") && closedAfterLast(imagesHidden, "(", ")");
}

// What is known of one stretch of the body: whether a piece may end after it, its HTML and its
// lines (null when its HTML leaves an element open at its end), each worked out when first asked.
interface Stretch {
  clean?: boolean;
  html?: string;
  lines?: LineRun | null;
}

export class RenderLayerCache {
  private known = new Map<string, Stretch>();
  // The last run of lines, kept while the last piece's HTML stays the same.
  private lastRun: { html: string; lines: LineRun } | null = null;
  /** How many pieces the last body was cut into, and how many of them had to be highlighted. */
  pieceCount = 0;
  highlightedLast = 0;

  /** `highlightMarkdown(body)`, reusing the pieces of the bodies given before. */
  highlight(body: string): string {
    return this.cut(body)
      .map((piece) => this.htmlOf(piece))
      .join("");
  }

  /**
   * `splitRenderLines(highlightMarkdown(body) + tail)` as runs of lines, one per piece of the body
   * (a piece whose HTML leaves an element open runs on into the next). A run of a piece that did not
   * change since the last body is the same array as then.
   */
  layerLines(body: string, tail: string): LineRun[] {
    const pieces = this.cut(body);
    const runs: LineRun[] = [];
    let carried = "";
    for (let i = 0; i < pieces.length - 1; i++) {
      const stretch = this.stretch(pieces[i]);
      const html = this.htmlOf(pieces[i]);
      if (carried === "") {
        if (stretch.lines === undefined) stretch.lines = splitPieceLines(html);
        if (stretch.lines) runs.push(stretch.lines);
        else carried = html;
        continue;
      }
      carried += html;
      const lines = splitPieceLines(carried);
      if (lines) {
        runs.push(lines);
        carried = "";
      }
    }
    const last = carried + (pieces.length > 0 ? this.htmlOf(pieces[pieces.length - 1]) : "") + tail;
    if (this.lastRun?.html !== last) this.lastRun = { html: last, lines: splitRenderLines(last) };
    runs.push(this.lastRun.lines);
    return runs;
  }

  private stretch(text: string): Stretch {
    let stretch = this.known.get(text);
    if (!stretch) {
      stretch = {};
      this.known.set(text, stretch);
    }
    return stretch;
  }

  private htmlOf(piece: string): string {
    const stretch = this.stretch(piece);
    if (stretch.html === undefined) {
      stretch.html = highlightMarkdown(piece);
      this.highlightedLast++;
    }
    return stretch.html;
  }

  private endsCleanly(text: string): boolean {
    const stretch = this.stretch(text);
    if (stretch.clean === undefined) stretch.clean = endsCleanly(text);
    return stretch.clean;
  }

  /** The body's pieces; what is known of stretches the body no longer has is let go. */
  private cut(body: string): string[] {
    const before = this.known;
    const kept = new Map<string, Stretch>();
    // Lookups during the cut see both: what this body has so far and what the last one had.
    this.known = kept;
    const lookup = (text: string): Stretch | undefined => kept.get(text) ?? before.get(text);
    const take = (text: string) => {
      const found = lookup(text);
      if (found) kept.set(text, found);
    };
    this.highlightedLast = 0;
    const pieces: string[] = [];
    let start = 0;
    while (start < body.length) {
      let end = nextBlankLine(body, start);
      while (end < body.length) {
        const text = body.slice(start, end);
        take(text);
        if (this.endsCleanly(text)) break;
        // Past this size the rest of the body goes in one pass: growing the piece a paragraph at
        // a time would cost more than that pass.
        end = end - start > MAX_PIECE ? body.length : nextBlankLine(body, end);
      }
      const piece = body.slice(start, end);
      take(piece);
      pieces.push(piece);
      start = end;
    }
    this.pieceCount = pieces.length;
    return pieces;
  }
}

/** The offset just after the next blank line ("\n\n") from `from`, or the body's end. */
function nextBlankLine(body: string, from: number): number {
  const at = body.indexOf("\n\n", from);
  return at < 0 ? body.length : at + 2;
}
