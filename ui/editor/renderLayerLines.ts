// The render layer holds one block per line of the body. A change of one line then lays out that
// block only: as one run of inline text, the whole layer was laid out again at every keystroke,
// which took a tenth of a second in a long entry. Each block keeps its line's characters and the
// line break that ends it, so the layer's text is still exactly the body's.

/**
 * Cuts the render layer's HTML into the HTML of each line: elements open at a line break are
 * closed at the end of that line and opened again at the start of the next.
 */
export function splitRenderLines(html: string): string[] {
  return cutLines(html).lines;
}

// A tail with no markup and no line break, after HTML that closes every element it opens, only
// lengthens the last line.
const TAIL_NEEDS_CUT_RE = /[<>\n]/;

/**
 * `splitRenderLines(html + tail)` without joining the two first: the joined text would be a fresh
 * copy of the whole HTML (in two bytes a character when the tail needs them), read once and let go.
 */
export function splitRenderLinesWithTail(html: string, tail: string): string[] {
  if (tail === "") return splitRenderLines(html);
  if (TAIL_NEEDS_CUT_RE.test(tail)) return splitRenderLines(html + tail);
  const { lines, openAtEnd } = cutLines(html);
  if (openAtEnd) return splitRenderLines(html + tail);
  lines[lines.length - 1] += tail;
  return lines;
}

/**
 * The lines of a piece of the layer's HTML that ends with a line break and closes every element
 * it opens, without the empty line after that break: the whole HTML's lines are then its pieces'
 * lines one after another. Null for a piece that does not end so (its lines are cut with the
 * HTML after it).
 */
export function splitPieceLines(html: string): string[] | null {
  const { lines, openAtEnd } = cutLines(html);
  if (openAtEnd || lines[lines.length - 1] !== "") return null;
  lines.pop();
  return lines;
}

function cutLines(html: string): { lines: string[]; openAtEnd: boolean } {
  // Made at its longest (a line per line break) and cut to its length after: grown a line at a
  // time, a long layer's list was copied again at every doubling, into fresh memory each time.
  const lines = new Array<string>(countBreaks(html) + 1);
  let count = 0;
  // Where each open element's tag starts and ends in `html`, innermost last: the markup to open or
  // close them again is read back only at the lines that need it.
  const tagStarts: number[] = [];
  const tagEnds: number[] = [];
  let depth = 0;
  // How many of the elements open at the last line break this line has not opened again yet.
  // They are opened only when something follows inside them, so no empty element starts a line;
  // a closing tag met first just drops its element.
  let pending = 0;
  let head = "";
  let from = 0;
  // Something follows: the line opens its pending elements before it.
  const begin = (at: number) => {
    if (pending === 0) return;
    for (let i = 0; i < pending; i++) head += html.slice(tagStarts[i], tagEnds[i]);
    pending = 0;
    from = at;
  };
  const closers = () => {
    let markup = "";
    for (let i = depth - 1; i >= 0; i--) markup += `</${tagName(html, tagStarts[i], tagEnds[i])}>`;
    return markup;
  };
  const end = html.length;
  let pos = 0;
  let nextBreak = html.indexOf("\n");
  while (pos < end) {
    let tagStart = html.indexOf("<", pos);
    const tagEnd = tagStart < 0 ? -1 : html.indexOf(">", tagStart + 1) + 1;
    // A "<" with no ">" after it is no tag, and neither is any later one.
    if (tagEnd <= 0) tagStart = end;
    // The line breaks in the text before the tag; one inside a tag's attribute stays in the tag.
    while (nextBreak >= 0 && nextBreak < tagStart) {
      begin(pos);
      // The line break stays inside the elements it stood in; they close after it.
      lines[count++] = head + html.slice(from, nextBreak + 1) + (depth > 0 ? closers() : "");
      pos = nextBreak + 1;
      from = pos;
      head = "";
      pending = depth;
      nextBreak = html.indexOf("\n", pos);
    }
    if (tagStart >= end) break;
    if (tagStart > pos) begin(pos);
    pos = tagEnd;
    if (nextBreak >= 0 && nextBreak < pos) nextBreak = html.indexOf("\n", pos);
    if (html.charCodeAt(tagStart + 1) === SLASH) {
      if (depth > 0) depth--;
      if (pending > 0) {
        pending--;
        from = pos;
      }
    } else {
      begin(tagStart);
      tagStarts[depth] = tagStart;
      tagEnds[depth] = tagEnd;
      depth++;
    }
  }
  if (pos < end) begin(pos);
  lines[count++] = head + html.slice(from);
  lines.length = count;
  return { lines, openAtEnd: depth > 0 };
}

function countBreaks(html: string): number {
  let breaks = 0;
  for (let at = html.indexOf("\n"); at >= 0; at = html.indexOf("\n", at + 1)) breaks++;
  return breaks;
}

const SLASH = 47;

/** The element name of the opening tag at `start`; a tag without a readable one closes as a span. */
function tagName(html: string, start: number, end: number): string {
  if (!isLetter(html.charCodeAt(start + 1))) return "span";
  let nameEnd = start + 2;
  while (nameEnd < end && isAlphanumeric(html.charCodeAt(nameEnd))) nameEnd++;
  return html.slice(start + 1, nameEnd);
}

const isLetter = (code: number) => (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
const isAlphanumeric = (code: number) => isLetter(code) || (code >= 48 && code <= 57);

// The body each layer shows, as its editor recorded it after patching: caret reads then need not
// take the layer's whole text to know that it shows the field's.
const shownBodies = new WeakMap<Element, string>();

export function recordShownBody(layer: Element, body: string): void {
  shownBodies.set(layer, body);
}

export function shownBody(layer: Element): string | undefined {
  return shownBodies.get(layer);
}

/**
 * Brings the layer's line blocks from `previous` to `next`, each a list of runs of lines (one run
 * per piece of the body). A run kept from the last body is the same array, so the unchanged runs
 * at both ends are passed over without reading their lines; in between only the lines that
 * changed are replaced. A keystroke so touches nothing of the body's length.
 */
export function patchRenderLayer(layer: HTMLElement, previous: readonly LineRun[], next: readonly LineRun[]): void {
  const previousCount = countLines(previous);
  if (previousCount === 0 || layer.children.length !== previousCount || layer.childNodes.length !== previousCount) {
    layer.replaceChildren(...next.flat().map(lineBlock));
    return;
  }
  let headRuns = 0;
  let headLines = 0;
  const shorterRuns = Math.min(previous.length, next.length);
  while (headRuns < shorterRuns && previous[headRuns] === next[headRuns]) headLines += next[headRuns++].length;
  let tailRuns = 0;
  while (
    tailRuns < shorterRuns - headRuns &&
    previous[previous.length - 1 - tailRuns] === next[next.length - 1 - tailRuns]
  ) {
    tailRuns++;
  }
  const was = previous.slice(headRuns, previous.length - tailRuns).flat();
  const now = next.slice(headRuns, next.length - tailRuns).flat();
  let head = 0;
  const shorter = Math.min(was.length, now.length);
  while (head < shorter && was[head] === now[head]) head++;
  let tail = 0;
  while (tail < shorter - head && was[was.length - 1 - tail] === now[now.length - 1 - tail]) tail++;
  const children = layer.children;
  for (let i = headLines + was.length - tail - 1; i >= headLines + head; i--) children[i].remove();
  const before = children[headLines + head] ?? null;
  for (let i = head; i < now.length - tail; i++) layer.insertBefore(lineBlock(now[i]), before);
}

/** The lines of one piece of the body, in order. */
export type LineRun = readonly string[];

function countLines(runs: readonly LineRun[]): number {
  let count = 0;
  for (const run of runs) count += run.length;
  return count;
}

function lineBlock(html: string): HTMLDivElement {
  const block = document.createElement("div");
  block.innerHTML = html;
  return block;
}

/** How much text a layer shows without scrolling: its rows, and the characters a row can hold. */
export interface LayerScreen {
  rows: number;
  columns: number;
}

/**
 * How many of `body`'s first lines fill the layer's first screen: its first lines until they make
 * as many rows as the screen shows, counting a line as wrapped at `columns` characters. Null when
 * the body fits, or when the screen is not known.
 */
export function firstScreenLines(body: string, screen: LayerScreen): number | null {
  if (!(screen.rows > 0 && screen.columns > 0)) return null;
  let rows = 0;
  let lines = 0;
  for (let start = 0; rows < screen.rows; lines++) {
    const end = body.indexOf("\n", start);
    if (end < 0) return null;
    rows += Math.max(1, Math.ceil((end - start) / screen.columns));
    start = end + 1;
  }
  return lines;
}

/** The first `lines` lines of `runs`, as runs. */
export function leadingLines(runs: readonly LineRun[], lines: number): LineRun[] {
  const shown: LineRun[] = [];
  for (const run of runs) {
    if (lines < run.length) {
      if (lines > 0) shown.push(run.slice(0, lines));
      break;
    }
    shown.push(run);
    lines -= run.length;
  }
  return shown;
}

/**
 * The runs of `body`'s lines that fill the layer's first screen (`firstScreenLines`). Laying out
 * the whole layer is most of a long entry's mount; with these alone, the top of the entry paints
 * without the rest. The runs themselves when the body fits, or when the screen is not known.
 */
export function firstScreenRuns(runs: readonly LineRun[], body: string, screen: LayerScreen): readonly LineRun[] {
  const lines = firstScreenLines(body, screen);
  return lines === null ? runs : leadingLines(runs, lines);
}
