// HTML the renderer wrote by itself, from an entry without raw HTML, sanitised without the cost of
// what the sanitiser cannot change. It builds, checks and writes out every node on its own: a long
// text costs it a step for every word and every blank between words (a fifth of a second for
// 640,000 characters), and the renderer's empty, hidden note references a second for 12,000 of
// them. In such HTML its verdict on a text or a reference does not depend on where it stands, so
// each text is written out here the way it would write it, each distinct reference is sanitised
// once, and both stand in as one placeholder character while the tags around them are sanitised.
import { sanitizeEntryHtml } from "./sanitizeEntryHtml";

function escapeAttribute(value: string): string {
  return value
    .replace(/&/g, "&amp;")
    .replace(/"/g, "&quot;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;");
}

/** The markup the renderer writes for a reference to the note `id`. */
export function noteRefHtml(id: string): string {
  return `<sup class="entry-note-ref" data-note-id="${escapeAttribute(id)}" aria-hidden="true"></sup>`;
}

// A note reference whole (its id the group), another tag, or a text. The renderer escapes every
// "<" of a text and every ">" of an attribute, so a tag runs from each "<" to the next ">".
const PIECE_RE = /<sup class="entry-note-ref" data-note-id="([^"]*)" aria-hidden="true"><\/sup>|<[^>]*>|[^<]+/g;
// A control character, which the parser and the sanitiser keep as it is (and which, unlike one
// past Latin-1, leaves the HTML a one-byte string for the engine). Should the entry hold one
// itself, the count of placeholders after sanitising is off and the HTML is sanitised whole.
const PLACEHOLDER = "\u0001";

// A text is written out here only when the parser would read it as the characters it spells,
// minus the renderer's own escapes: no other character reference, no character the parser drops
// or changes (NUL, carriage return, a lone surrogate), and not blanks alone (between the rows of
// a table, the parser treats blanks apart from other text).
const MAY_NOT_BE_PLAIN_RE = /[&\0\r\uD800-\uDFFF]/;
const TEXT_NOT_PLAIN_RE = /&(?!(?:amp|lt|gt|quot|#39);)|[\0\r]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const MAY_BE_ESCAPED_RE = /[&\u00a0]/;
const NOT_BLANK_RE = /[^ \t\n\f\r]/;
const RENDERER_ESCAPE_RE = /&(amp|lt|gt|quot|#39);/g;
const RENDERER_ESCAPED: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', "#39": "'" };
const SERIALIZER_ESCAPE_RE = /[&<>\u00a0]/g;
const SERIALIZER_ESCAPED: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\u00a0": "&nbsp;" };

// The text as the sanitiser writes it out after reading it.
function textAsWritten(text: string): string {
  if (!MAY_BE_ESCAPED_RE.test(text)) return text;
  return text
    .replace(RENDERER_ESCAPE_RE, (_escape, name: string) => RENDERER_ESCAPED[name])
    .replace(SERIALIZER_ESCAPE_RE, (char) => SERIALIZER_ESCAPED[char]);
}

interface HeldAside {
  /** The HTML with a placeholder for each piece set aside. */
  held: string;
  /** What each placeholder stands for, in order: a text as written out, or a distinct reference. */
  pieces: Array<string | number>;
  distinctRefs: string[];
}

function setAside(html: string): HeldAside {
  const kept: string[] = [];
  const pieces: Array<string | number> = [];
  const distinctRefs: string[] = [];
  const refIndex = new Map<string, number>();
  for (const [piece, id] of html.matchAll(PIECE_RE)) {
    if (id !== undefined) {
      let index = refIndex.get(id);
      if (index === undefined) {
        index = distinctRefs.push(piece) - 1;
        refIndex.set(id, index);
      }
      pieces.push(index);
    } else if (piece.charCodeAt(0) !== 0x3c && NOT_BLANK_RE.test(piece) && !(MAY_NOT_BE_PLAIN_RE.test(piece) && TEXT_NOT_PLAIN_RE.test(piece))) {
      pieces.push(textAsWritten(piece));
    } else {
      kept.push(piece);
      continue;
    }
    kept.push(PLACEHOLDER);
  }
  return { held: kept.join(""), pieces, distinctRefs };
}

/**
 * The HTML sanitised as `sanitizeEntryHtml(bound(html))` would sanitise it, for HTML the renderer
 * wrote from an entry without raw HTML. `bound` may leave tags out but must leave text (the
 * placeholders included) where it is; a note reference, set aside, keeps its tags at any depth.
 */
export function sanitizeRenderedHtml(html: string, bound: (html: string) => string): string {
  const { held, pieces, distinctRefs } = setAside(html);
  if (pieces.length === 0) return sanitizeEntryHtml(bound(html));
  const cleanRefs = distinctRefs.length > 0 ? sanitizeEntryHtml(distinctRefs.join(PLACEHOLDER)).split(PLACEHOLDER) : [];
  const around = sanitizeEntryHtml(bound(held)).split(PLACEHOLDER);
  if (cleanRefs.length !== distinctRefs.length || around.length !== pieces.length + 1) return sanitizeEntryHtml(bound(html));
  const out = [around[0]];
  for (let i = 0; i < pieces.length; i++) {
    const piece = pieces[i];
    out.push(typeof piece === "number" ? cleanRefs[piece] : piece, around[i + 1]);
  }
  return out.join("");
}
