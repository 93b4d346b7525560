// The render layer holds one block per line of the body. A change of one line then lays out that
// block only: as one run of inline text, the whole layer was laid out again at every keystroke,
// which took a tenth of a second in a long entry. Each block keeps its line's characters and the
// line break that ends it, so the layer's text is still exactly the body's.

const TAG_RE = /(<[^>]*>)/;
const TAG_NAME_RE = /^<\/?([a-zA-Z][a-zA-Z0-9]*)/;

interface OpenTag {
  name: string;
  source: string;
}

/**
 * Cuts the render layer's HTML into the HTML of each line: elements open at a line break are
 * closed at the end of that line and opened again at the start of the next.
 */
export function splitRenderLines(html: string): string[] {
  const lines: string[] = [];
  const open: OpenTag[] = [];
  // Elements open at the last line break that this line has not opened again yet. They are opened
  // only when something follows inside them, so no empty element starts a line.
  let reopen: OpenTag[] = [];
  let line = "";
  const flush = () => {
    line += reopen.map((tag) => tag.source).join("");
    reopen = [];
  };
  const tokens = html.split(TAG_RE);
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    if (i % 2 === 1) {
      if (token.startsWith("</")) {
        open.pop();
        if (reopen.length > 0) reopen.pop();
        else line += token;
      } else {
        flush();
        line += token;
        open.push({ name: TAG_NAME_RE.exec(token)?.[1] ?? "span", source: token });
      }
      continue;
    }
    const pieces = token.split("\n");
    for (let p = 0; p < pieces.length; p++) {
      if (p > 0) {
        // The line break stays inside the elements it stood in; they close after it.
        flush();
        lines.push(line + "\n" + [...open].reverse().map((tag) => `</${tag.name}>`).join(""));
        line = "";
        reopen = [...open];
      }
      if (pieces[p] !== "") {
        flush();
        line += pieces[p];
      }
    }
  }
  lines.push(line);
  return lines;
}

/** Brings the layer's line blocks from `previous` to `next`, replacing only the lines that changed. */
export function patchRenderLayer(layer: HTMLElement, previous: readonly string[], next: readonly string[]): void {
  if (layer.children.length !== previous.length || layer.childNodes.length !== previous.length) {
    layer.replaceChildren(...next.map(lineBlock));
    return;
  }
  let head = 0;
  const shorter = Math.min(previous.length, next.length);
  while (head < shorter && previous[head] === next[head]) head++;
  let tail = 0;
  while (tail < shorter - head && previous[previous.length - 1 - tail] === next[next.length - 1 - tail]) tail++;
  for (let i = previous.length - tail - 1; i >= head; i--) layer.children[i].remove();
  const before = layer.children[head] ?? null;
  for (let i = head; i < next.length - tail; i++) layer.insertBefore(lineBlock(next[i]), before);
}

function lineBlock(html: string): HTMLDivElement {
  const block = document.createElement("div");
  block.innerHTML = html;
  return block;
}
