// How deep the elements of an entry's rendered HTML may nest before it is sanitised. Raw HTML in
// an entry can nest without end ("<div>" a hundred thousand times), and taking such a tree apart
// costs the sanitiser the square of its depth; the page's own HTML parser stops nesting at 512
// levels anyway. Past the bound, tags are left out and what they hold (text, images, line breaks)
// stays where it is, so the entry still shows all its text.

/** Elements nested this deep keep their tags; deeper ones lose them and keep their content. */
export const MAX_HTML_DEPTH = 512;

// Elements that hold nothing.
const VOID_ELEMENTS = new Set([
  "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img", "input",
  "keygen", "link", "meta", "param", "source", "track", "wbr",
]);
// Elements the parser closes by itself when the next one of their kind (or the block after them)
// starts, or whose tags it ignores inside the body: none of them adds a level the others do not,
// so counting them would only make an ordinary list or table look deep.
const IMPLIED_END_ELEMENTS = new Set([
  "html", "head", "body", "p", "li", "dt", "dd", "option", "optgroup", "rb", "rp", "rt", "rtc", "tr", "td",
  "th", "thead", "tbody", "tfoot", "caption", "colgroup",
]);
// Elements whose content the parser reads as text up to their own end tag (outside SVG and
// MathML), or, for "plaintext", to the end.
const TEXT_ELEMENTS = ["script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "plaintext"];
const TEXT_END_RE = new Map(TEXT_ELEMENTS.map((name) => [name, new RegExp(`</${name}[\\t\\n\\f\\r />]`, "gi")]));
const FOREIGN_ROOTS = new Set(["svg", "math"]);

const COMMENT_END_RE = /--!?>/g;
const TAG_NAME_RE = /[^\t\n\f\r />]*/y;

const enum Char {
  Tab = 0x09,
  LineFeed = 0x0a,
  FormFeed = 0x0c,
  Return = 0x0d,
  Space = 0x20,
  Bang = 0x21,
  DoubleQuote = 0x22,
  Quote = 0x27,
  Slash = 0x2f,
  Equals = 0x3d,
  Greater = 0x3e,
  Question = 0x3f,
}

function isBlank(code: number): boolean {
  return code === Char.Space || code === Char.Tab || code === Char.LineFeed || code === Char.FormFeed || code === Char.Return;
}

function isAsciiLetter(code: number): boolean {
  return (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);
}

interface TagEnd {
  /** Just after the tag's ">", or -1 when the text ends inside the tag. */
  end: number;
  selfClosing: boolean;
}

// The end of a tag whose attributes start at `at`, read the way the parser reads them: a quote
// opens a value only after "=", and a ">" inside a quoted value does not end the tag.
function tagEnd(html: string, at: number): TagEnd {
  const length = html.length;
  let i = at;
  while (i < length) {
    let code = html.charCodeAt(i);
    if (code === Char.Greater) return { end: i + 1, selfClosing: false };
    if (code === Char.Slash) {
      if (html.charCodeAt(i + 1) === Char.Greater) return { end: i + 2, selfClosing: true };
      i++;
      continue;
    }
    if (isBlank(code)) {
      i++;
      continue;
    }
    // An attribute's name (its first character may be "="), then perhaps its value.
    for (i++; i < length; i++) {
      code = html.charCodeAt(i);
      if (isBlank(code) || code === Char.Slash || code === Char.Greater || code === Char.Equals) break;
    }
    while (i < length && isBlank(html.charCodeAt(i))) i++;
    if (html.charCodeAt(i) !== Char.Equals) continue;
    for (i++; i < length && isBlank(html.charCodeAt(i)); ) i++;
    code = html.charCodeAt(i);
    if (code === Char.DoubleQuote || code === Char.Quote) {
      const close = html.indexOf(code === Char.DoubleQuote ? '"' : "'", i + 1);
      if (close < 0) return { end: -1, selfClosing: false };
      i = close + 1;
    } else {
      while (i < length && !isBlank(html.charCodeAt(i)) && html.charCodeAt(i) !== Char.Greater) i++;
    }
  }
  return { end: -1, selfClosing: false };
}

// Where the text after "<!" or "<?" (a comment, a doctype or what the parser takes for a comment)
// ends, or -1 at the end of the text.
function markupDeclarationEnd(html: string, at: number): number {
  if (html.startsWith("<!--", at)) {
    if (html.startsWith(">", at + 4)) return at + 5;
    if (html.startsWith("->", at + 4)) return at + 6;
    COMMENT_END_RE.lastIndex = at + 4;
    const match = COMMENT_END_RE.exec(html);
    return match ? match.index + match[0].length : -1;
  }
  const close = html.indexOf(">", at);
  return close < 0 ? -1 : close + 1;
}

/**
 * The HTML with the tags of elements nested deeper than `MAX_HTML_DEPTH` left out, their content
 * kept. HTML within the bound comes back as it was.
 */
export function boundHtmlDepth(html: string): string {
  const parts: string[] = [];
  let copied = 0;
  const drop = (start: number, end: number) => {
    if (start > copied) parts.push(html.slice(copied, start));
    copied = end;
  };
  // The open elements by name, innermost last; those at or past the bound have lost their tags.
  const open: string[] = [];
  const openByName = new Map<string, number>();
  let foreign = 0;
  for (let at = html.indexOf("<"); at >= 0 && at < html.length; at = html.indexOf("<", at)) {
    const next = html.charCodeAt(at + 1);
    if (next === Char.Bang || next === Char.Question || (next === Char.Slash && !isAsciiLetter(html.charCodeAt(at + 2)))) {
      const end = markupDeclarationEnd(html, at);
      if (end < 0) break;
      at = end;
      continue;
    }
    const closing = next === Char.Slash;
    const nameStart = at + (closing ? 2 : 1);
    if (!isAsciiLetter(html.charCodeAt(nameStart))) {
      at++;
      continue;
    }
    TAG_NAME_RE.lastIndex = nameStart;
    TAG_NAME_RE.test(html);
    const name = html.slice(nameStart, TAG_NAME_RE.lastIndex).toLowerCase();
    const tag = tagEnd(html, TAG_NAME_RE.lastIndex);
    if (tag.end < 0) break;
    const start = at;
    at = tag.end;
    if (VOID_ELEMENTS.has(name) || IMPLIED_END_ELEMENTS.has(name)) continue;
    if (closing) {
      if (!openByName.get(name)) continue;
      let closed: string;
      do {
        closed = open.pop()!;
        openByName.set(closed, openByName.get(closed)! - 1);
        if (FOREIGN_ROOTS.has(closed) && open.length < MAX_HTML_DEPTH) foreign--;
      } while (closed !== name);
      if (open.length >= MAX_HTML_DEPTH) drop(start, at);
      continue;
    }
    if (foreign > 0 && tag.selfClosing) continue;
    const textEnd = foreign > 0 ? undefined : TEXT_END_RE.get(name);
    if (textEnd) {
      // Its content is text, and it holds nothing deeper: it keeps its tags at any depth.
      if (name === "plaintext") break;
      textEnd.lastIndex = at;
      const endTag = textEnd.exec(html);
      if (!endTag) break;
      at = endTag.index;
      continue;
    }
    // A root left out is not there for the parser either: what it holds is read as HTML.
    if (open.length >= MAX_HTML_DEPTH) drop(start, at);
    else if (FOREIGN_ROOTS.has(name)) foreign++;
    open.push(name);
    openByName.set(name, (openByName.get(name) ?? 0) + 1);
  }
  if (copied === 0) return html;
  parts.push(html.slice(copied));
  return parts.join("");
}
