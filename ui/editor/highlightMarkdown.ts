// The editor's render layer: the body's own characters, every Markdown mark left in place, wrapped
// in styling elements. Nothing may add or remove a visible character, because offsets into the
// layer's text are used as offsets into the body (click placement, the inactive selection).
import { highlightPieces } from "./highlightCuts";
import { replaceBracketLinks, replaceCodeSpanRuns, replaceFencedBlocks, replaceNoteDefinitions, replaceNoteMarkers } from "./layerMatchers";

const mark = (html: string): string => `<span class="md-mark">${html}</span>`;
const span = (cls: string, html: string): string => `<span class="${cls}">${html}</span>`;

// Set-aside pieces stand in the text as NUL, index, NUL. Rule 1 removes every NUL of the body, so a
// placeholder can never be confused with the user's own text.
const PLACEHOLDER_RE = /\0(\d+)\0/g;

interface Piece {
  html: string;
  // The text as it stood before the piece was made (escaped, escapes spanned). A piece nested in
  // a fenced block or an attribute goes back to this, since nothing there may be styled.
  raw: string;
  // Whether the html may hold placeholders: only when the text it came from held one (markup and
  // unstyled text hold none). A piece that holds none is restored without reading it again, which
  // for a long image target would copy the whole of it once more.
  nested: boolean;
}

// A code span as it stands in the layer, around the span's text.
const CODE_OPEN = `${mark("`")}<code>`;
const CODE_CLOSE = `</code>${mark("`")}`;

class SetAside {
  // A code span is kept as its text alone: a long line of them would otherwise keep a piece, its
  // HTML and its source alive for each until the end, which the collector pays for over and over.
  private readonly pieces: (Piece | string)[] = [];

  put(html: string, raw: string): string {
    this.pieces.push({ html, raw, nested: raw.includes("\0") });
    return `\0${this.pieces.length - 1}\0`;
  }

  /**
   * Code spans that follow one another, set aside as one: each is its text, which holds no
   * placeholder since spans go first. A line of them is then one piece, not one every few
   * characters for every rule after this one to read past.
   */
  putCodes(codes: readonly string[]): string {
    if (codes.length === 1) this.pieces.push(codes[0]);
    else {
      // Joined with what stands between two spans: a fraction of the cost of joining each span's own HTML.
      const html = CODE_OPEN + codes.join(CODE_CLOSE + CODE_OPEN) + CODE_CLOSE;
      this.pieces.push({ html, raw: `\`${codes.join("``")}\``, nested: false });
    }
    return `\0${this.pieces.length - 1}\0`;
  }

  /** The text with every placeholder inside it turned back into the text it replaced. */
  unstyled(text: string): string {
    return text.replace(PLACEHOLDER_RE, (_m, i: string) => {
      const piece = this.pieces[Number(i)];
      return typeof piece === "string" ? `\`${piece}\`` : this.unstyled(piece.raw);
    });
  }

  /** The text with every placeholder (also those inside restored pieces) replaced by its piece. */
  restore(text: string): string {
    const parts: string[] = [];
    this.restoreInto(text, parts);
    return parts.length === 1 ? parts[0] : parts.join("");
  }

  // Read with indexOf rather than an expression's callback: a line of code spans sets aside one
  // piece for every three characters, and the parts are joined once at the end.
  private restoreInto(text: string, parts: string[]): void {
    let copied = 0;
    for (let open = text.indexOf("\0"); open >= 0; open = text.indexOf("\0", copied)) {
      const close = text.indexOf("\0", open + 1);
      if (copied < open) parts.push(text.slice(copied, open));
      const piece = this.pieces[Number(text.slice(open + 1, close))];
      if (typeof piece === "string") parts.push(CODE_OPEN, piece, CODE_CLOSE);
      else if (piece.nested) this.restoreInto(piece.html, parts);
      else parts.push(piece.html);
      copied = close + 1;
    }
    if (copied < text.length || parts.length === 0) parts.push(copied === 0 ? text : text.slice(copied));
  }
}

// Escaping works on stretches of this many characters: over a whole long line, each replace
// built one string of all its matches, at a cost that grew faster than the line.
const ESCAPE_STRETCH = 4096;

const NEEDS_ESCAPE_RE = /[&<>\r\0]/;

function escapeHtml(body: string): string {
  if (!NEEDS_ESCAPE_RE.test(body)) return body;
  let html = "";
  for (let at = 0; at < body.length; at += ESCAPE_STRETCH) {
    html += body
      .slice(at, at + ESCAPE_STRETCH)
      .replace(/&/g, "&amp;")
      .replace(/</g, "&lt;")
      .replace(/>/g, "&gt;")
      // The HTML parser turns CR and CR LF into LF and drops NUL; as references both keep one code
      // unit (NUL cannot exist in a document and stands as U+FFFD), so offsets stay true.
      .replace(/\r/g, "&#13;")
      .replace(/\0/g, "&#xFFFD;");
  }
  return html;
}

const ESCAPABLE_RE = /\\([*_#[\]()\\`~\-!])/g;

/** An attribute value from a piece of the layer's HTML: its text only, safe inside double quotes. */
function attributeText(aside: SetAside, html: string): string {
  return aside
    .unstyled(html)
    .replace(/<[^>]*>/g, "")
    .replace(/"/g, "&quot;");
}

/**
 * The body's HTML, piece by piece where no rule reaches from one piece into the next: the same
 * HTML as the whole body's in one go, with every rule working on short strings.
 */
export function highlightMarkdown(body: string): string {
  const pieces = highlightPieces(body);
  const html = pieces.map(highlightPiece);
  // A body that no rule changed (plain prose) is its own HTML: joined again, it would be a copy.
  return html.every((piece, i) => piece === pieces[i]) ? body : html.join("");
}

function highlightPiece(body: string): string {
  const aside = new SetAside();
  let s = escapeHtml(body);

  s = s.replace(
    ESCAPABLE_RE,
    (_m, ch: string) => `<span class="md-escape">\\&#${ch.charCodeAt(0)};</span>`,
  );

  s = replaceCodeSpanRuns(s, (codes) => aside.putCodes(codes));

  s = replaceFencedBlocks(
    s,
    (m, info, lines, closing) =>
      aside.put(
        `${mark("```" + aside.unstyled(info))}\n${span("md-code-block", aside.unstyled(lines))}${mark(closing)}`,
        m,
      ),
  );
  s = s.replace(/^```([^\n]*)\n([\s\S]*)/m, (m, info: string, rest: string) =>
    aside.put(`${mark("```" + aside.unstyled(info))}\n${span("md-code-block", aside.unstyled(rest))}`, m),
  );
  s = s.replace(/^```.*$/gm, (line) => mark(line));

  s = replaceBracketLinks(s, "![", (m, alt, target) =>
    aside.put(`${mark("![")}${span("md-link", alt)}${mark(`](${target})`)}`, m),
  );

  s = s.replace(/^(#{1,3} )(.*)$/gm, (_m, hashes: string, text: string) => mark(hashes) + span("md-heading", text));

  s = replaceBracketLinks(s, "[", (_m, text, target) =>
    mark("[") + span("md-link", text) + mark(`](${target})`),
  );

  // Note ids go into attributes: they are set aside so that the emphasis rules below cannot write
  // markup into an attribute value.
  s = replaceNoteDefinitions(s, (_m, id, text) => {
    const idAttr = aside.put(attributeText(aside, id), id);
    return `<span class="md-fn-defline" data-note-id="${idAttr}">${mark(`[^${id}]: `)}${span("md-fn-def", text)}</span>`;
  });
  s = replaceNoteMarkers(s, (_m, id) => {
    const idAttr = aside.put(attributeText(aside, id), id);
    return `<span class="md-fn-marker" data-note-id="${idAttr}">${mark("[^")}${span("md-fn-ref", id)}${mark("]")}</span>`;
  });

  s = s.replace(/\*\*([^*\n]+?)(\*\*|(?=\n|$))/gm, (_m, run: string, close: string) =>
    mark("**") + `<strong>${run}</strong>` + (close ? mark(close) : ""),
  );
  s = s.replace(/(?<!\*)\*([^*\n]+?)(\*(?!\*)|(?=\n|$))/gm, (_m, run: string, close: string) =>
    mark("*") + `<em>${run}</em>` + (close ? mark(close) : ""),
  );
  s = s.replace(/__([^_\n]+)__/g, (_m, run: string) => mark("__") + `<strong>${run}</strong>` + mark("__"));
  s = s.replace(/(?<!_)_([^_\n]+?)((?<!_)_(?!_)|(?=\n|$))/gm, (_m, run: string, close: string) =>
    mark("_") + `<em>${run}</em>` + (close ? mark(close) : ""),
  );
  s = s.replace(/==([^=\n]+?)(==|(?=\n|$))/gm, (_m, run: string, close: string) =>
    mark("==") + `<mark class="md-highlight">${run}</mark>` + (close ? mark(close) : ""),
  );
  s = s.replace(/~~([^~\n]+?)(~~|(?=\n|$))/gm, (_m, run: string, close: string) =>
    mark("~~") + `<del>${run}</del>` + (close ? mark(close) : ""),
  );

  s = s.replace(/^- (.*)$/gm, (_m, rest: string) => span("md-list-mark", "- ") + rest);
  s = s.replace(/^(\d+\.) (.*)$/gm, (_m, num: string, rest: string) => span("md-list-mark", `${num} `) + rest);

  return aside.restore(s);
}
