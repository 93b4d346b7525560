// HTML the renderer wrote by itself, from an entry without raw HTML, sanitised without the cost of
// what the sanitiser cannot change. It builds, checks and writes out every node on its own: a long
// text costs it a step for every word and every blank between words (a fifth of a second for
// 640,000 characters), and the renderer's empty, hidden note references a second for 12,000 of
// them. In such HTML its verdict on a text or a reference does not depend on where it stands, so
// each text is written out here the way it would write it, each distinct reference is sanitised
// once, and each run of them stands in as one placeholder character while the tags around them
// are sanitised.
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

// The renderer's own reference, whole, its id the group; tried only where a tag starts with its
// opening.
const REF_OPEN = '<sup class="entry-note-ref"';
const REF_RE = /<sup class="entry-note-ref" data-note-id="([^"]*)" aria-hidden="true"><\/sup>/y;
const LESS_THAN = 0x3c;

interface HeldAside {
  /** The HTML with a placeholder for each run of pieces set aside. */
  held: string;
  /** How much of the HTML was set aside. */
  asideLength: number;
  /** Where each run of set-aside pieces (texts and references, one after another) stands in the HTML. */
  runs: number[];
  /** Whether each run holds a text that the sanitiser writes out otherwise than the renderer did. */
  rewritten: boolean[];
  distinctRefs: string[];
  refIndex: Map<string, number>;
}

// A text is set aside when the sanitiser would write it out from its characters alone.
function mayBeSetAside(text: string): boolean {
  return NOT_BLANK_RE.test(text) && !(MAY_NOT_BE_PLAIN_RE.test(text) && TEXT_NOT_PLAIN_RE.test(text));
}

// Texts and references are set aside a run at a time: an entry of many notes has two pieces for
// each, and handling them one by one cost more than sanitising them did.
function setAside(html: string): HeldAside {
  const kept: string[] = [];
  const runs: number[] = [];
  const rewritten: boolean[] = [];
  const distinctRefs: string[] = [];
  const refIndex = new Map<string, number>();
  let asideLength = 0;
  let runStart = -1;
  let runRewritten = false;
  const endRun = (at: number) => {
    if (runStart < 0) return;
    runs.push(runStart, at);
    rewritten.push(runRewritten);
    asideLength += at - runStart;
    kept.push(PLACEHOLDER);
    runStart = -1;
    runRewritten = false;
  };
  for (let at = 0; at < html.length; ) {
    const next = html.indexOf("<", at + 1);
    const end = next < 0 ? html.length : next;
    if (html.charCodeAt(at) === LESS_THAN) {
      REF_RE.lastIndex = at;
      const ref = html.startsWith(REF_OPEN, at) ? REF_RE.exec(html) : null;
      if (ref) {
        if (!refIndex.has(ref[1])) refIndex.set(ref[1], distinctRefs.push(ref[0]) - 1);
        if (runStart < 0) runStart = at;
        at += ref[0].length;
        continue;
      }
      // A tag runs to the next ">"; a "<" without one is no piece, as it never is in the
      // renderer's own HTML.
      const close = html.indexOf(">", at);
      endRun(at);
      if (close >= 0) kept.push(html.slice(at, close + 1));
      at = close < 0 ? at + 1 : close + 1;
      continue;
    }
    const text = html.slice(at, end);
    if (mayBeSetAside(text)) {
      if (runStart < 0) runStart = at;
      if (MAY_BE_ESCAPED_RE.test(text)) runRewritten = true;
    } else {
      endRun(at);
      kept.push(text);
    }
    at = end;
  }
  endRun(html.length);
  return { held: kept.join(""), asideLength, runs, rewritten, distinctRefs, refIndex };
}

// A run as the sanitiser writes it out, piece by piece.
function runAsWritten(run: string, cleanRef: (id: string) => string): string {
  return run.replace(PIECE_RE, (piece, id: string | undefined) => (id === undefined ? textAsWritten(piece) : cleanRef(id)));
}

/**
 * The HTML sanitised as `sanitizeEntryHtml(bound(html))` would sanitise it, for HTML the renderer
 * wrote from an entry without raw HTML. `bound` may leave tags out but must leave text (the
 * placeholders included) where it is; a note reference, set aside, keeps its tags at any depth.
 */
export function sanitizeRenderedHtml(html: string, bound: (html: string) => string): string {
  const { held, asideLength, runs, rewritten, distinctRefs, refIndex } = setAside(html);
  // Where little is set aside (a long address in a short text), putting it back costs more than
  // sanitising it would.
  if (asideLength * 2 < html.length) return sanitizeEntryHtml(bound(html));
  const cleanRefs = distinctRefs.length > 0 ? sanitizeEntryHtml(distinctRefs.join(PLACEHOLDER)).split(PLACEHOLDER) : [];
  const around = sanitizeEntryHtml(bound(held)).split(PLACEHOLDER);
  if (cleanRefs.length !== distinctRefs.length || around.length !== rewritten.length + 1) return sanitizeEntryHtml(bound(html));
  // Mostly the sanitiser writes the references out as they are, and a run comes back unchanged.
  const refsKept = cleanRefs.every((clean, i) => clean === distinctRefs[i]);
  const cleanRef = (id: string) => cleanRefs[refIndex.get(id) ?? 0];
  const out = [around[0]];
  for (let i = 0; i < rewritten.length; i++) {
    const run = html.slice(runs[2 * i], runs[2 * i + 1]);
    out.push(refsKept && !rewritten[i] ? run : runAsWritten(run, cleanRef), around[i + 1]);
  }
  return out.join("");
}
