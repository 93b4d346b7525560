// Where the render layer's highlight may be cut: after a line break that no Markdown rule's match
// can run across. Highlighting the pieces between such cuts one by one gives the very HTML of the
// whole, and each rule then runs over a short string instead of the whole body.

// Rules whose matches could run over a line break: bracketed links, images and notes (their
// `[^\]]*` and `[^)]*` parts take line breaks) and fenced code blocks. Everything else stays on
// its line. Escaped characters and code spans hide the brackets in them before those rules run,
// and images hide theirs before the links and notes; the check below does the same.
const ESCAPED_RE = /\\([*_#[\]()\\`~\-!])/g;
const CODE_SPAN_RE = /`([^`\n]+)`/g;
const IMAGE_RE = /!\[([^\]]*)\]\(([^)]*)\)/g;
const FENCE_LINE_RE = /^```/m;

const closedAfterLast = (text: string, open: string, close: string): boolean =>
  text.lastIndexOf(open) < text.lastIndexOf(close) || !text.includes(open);

/**
 * Whether no rule's match can run from `piece` (ending in a line break, starting where no match
 * runs in from before) into the text after it: no fence line in it, and after its escapes, code
 * spans and images are hidden, every "[" and "(" closed again after the last one opened.
 */
export function endsCleanly(piece: string): boolean {
  if (FENCE_LINE_RE.test(piece)) return false;
  const hidden = piece.replace(ESCAPED_RE, "e").replace(CODE_SPAN_RE, "c");
  if (!closedAfterLast(hidden, "[", "]") || !closedAfterLast(hidden, "(", ")")) return false;
  const imagesHidden = hidden.replace(IMAGE_RE, "i");
  return closedAfterLast(imagesHidden, "[", "]") && closedAfterLast(imagesHidden, "(", ")");
}

// About how long a piece is made: short enough that every step of the highlight works on a
// string the engine keeps among its small ones, long enough that the steps' own cost is nothing.
const PIECE_LENGTH = 4096;

/**
 * The body cut into pieces of about `pieceLength` characters where `endsCleanly` allows it; a
 * line longer than that is a piece of its own. A piece that cannot end where it should is tried
 * again at twice its length, so the checks read each character a bounded number of times.
 */
export function highlightPieces(body: string, pieceLength = PIECE_LENGTH): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (start < body.length) {
    let want = pieceLength;
    let end = body.length;
    while (start + want < body.length) {
      const lineEnd = body.indexOf("\n", start + want - 1);
      if (lineEnd < 0 || lineEnd + 1 >= body.length) break;
      if (endsCleanly(body.slice(start, lineEnd + 1))) {
        end = lineEnd + 1;
        break;
      }
      want = lineEnd + 1 - start + want;
    }
    pieces.push(body.slice(start, end));
    start = end;
  }
  return pieces;
}
