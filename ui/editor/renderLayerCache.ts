// The render layer's HTML for a body that changes a keystroke at a time. Highlighting the whole
// body on every key cost most of a keystroke in a long entry; here the body is cut into pieces at
// blank lines that no Markdown rule can reach across, each piece is highlighted alone and kept,
// and a keystroke highlights again only the piece it changed. The HTML is exactly what
// `highlightMarkdown` gives for the whole body.
import { highlightMarkdown } from "./highlightMarkdown";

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

export class RenderLayerCache {
  private html = new Map<string, string>();
  private clean = new Map<string, boolean>();
  /** How many pieces the last body was cut into, and how many of them had to be highlighted. */
  pieceCount = 0;
  highlightedLast = 0;

  /** `highlightMarkdown(body)`, reusing the pieces of the bodies given before. */
  highlight(body: string): string {
    const html = new Map<string, string>();
    const clean = new Map<string, boolean>();
    const parts: string[] = [];
    let highlighted = 0;
    const take = (piece: string) => {
      let shown = this.html.get(piece) ?? html.get(piece);
      if (shown === undefined) {
        shown = highlightMarkdown(piece);
        highlighted++;
      }
      html.set(piece, shown);
      parts.push(shown);
    };
    const endsCleanlyKept = (piece: string) => {
      let known = this.clean.get(piece) ?? clean.get(piece);
      if (known === undefined) known = endsCleanly(piece);
      clean.set(piece, known);
      return known;
    };
    let start = 0;
    while (start < body.length) {
      let end = nextBlankLine(body, start);
      while (end < body.length && !endsCleanlyKept(body.slice(start, end))) {
        // Past this size the rest of the body goes in one pass: growing the piece a paragraph at
        // a time would cost more than that pass.
        end = end - start > MAX_PIECE ? body.length : nextBlankLine(body, end);
      }
      take(body.slice(start, end));
      start = end;
    }
    this.html = html;
    this.clean = clean;
    this.pieceCount = parts.length;
    this.highlightedLast = highlighted;
    return parts.join("");
  }
}

/** The offset just after the next blank line ("\n\n") from `from`, or the body's end. */
function nextBlankLine(body: string, from: number): number {
  const at = body.indexOf("\n\n", from);
  return at < 0 ? body.length : at + 2;
}
