// The reading renderer beside plain marked with the same options, over the shapes of entries
// written without blank lines, of inline runs that never close, and of many links and notes, at
// each size of the scale benchmark. marked is the floor: the renderer adds highlights, notes, its
// own setext rule, the nesting bounds and sanitising, and each row prints its time over marked's.
// Sanitising runs over the benchmark's DOM, which is many times slower than the page's, so a
// second floor is marked with its HTML sanitised once: the ratio the row is held to.
// marked from the interface's own dependencies, as the renderer has it.
import { Marked } from "../ui/node_modules/marked";

function repeatTo(unit: string, size: number): string {
  return unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
}

export const RENDERER_SHAPES: Record<string, (size: number) => string> = {
  "headings and lines": (size) => repeatTo("## Day\nWoke early and walked.\nThe river was high.\n", size),
  "=== lines": (size) => repeatTo("===\n", size),
  "--- lines": (size) => repeatTo("---\n", size),
  "text over dashes": (size) => repeatTo("a line\n--\n", size),
  "text over equals": (size) => repeatTo("a line\n==\n", size),
  "quote lines": (size) => repeatTo("> a quoted line\n", size),
  "list lines": (size) => repeatTo("- an item\n", size),
  "numbered lines": (size) => repeatTo("1. an item\n", size),
  "code lines": (size) => repeatTo("    a line of code\n", size),
  "fence lines": (size) => repeatTo("````;\n````\n", size),
  "table rows": (size) => `| a | b |\n|---|---|\n${repeatTo("| one | two |\n", size - 20)}`,
  "unclosed code spans": (size) => repeatTo("a `b ``c ", size),
  "links broken by `": (size) => repeatTo("[not a `link](/foo`) ", size),
  "link text with `": (size) => repeatTo("[foo`](/uri)` ", size),
  "linked lines": (size) =>
    repeatTo("A line with [a link](https://example.com/page), *some emphasis* and ==a highlight==.\n", size),
  "linked paragraphs": (size) => repeatTo("A [short link](https://example.com/p) here.\n\n", size),
  "many notes": (size) => {
    const refs = repeatTo("A thought that I had.[^n] ", Math.floor(size / 2));
    return `${refs}\n\n${repeatTo("[^n]: And a note on it.\n", size - refs.length - 2)}`;
  },
};

const plainMarked = new Marked({ gfm: true, breaks: true });
const markedHtml = (text: string) => plainMarked.parse(text, { async: false }) as string;

/** Prints a row per shape: the renderer's times, marked's times, and the largest ratio of the two. */
export function printRendererRows(
  sizes: number[],
  time: (run: () => unknown) => number,
  renderEntryHtml: (markdown: string) => string,
  sanitizeEntryHtml: (html: string) => string,
  giveUpMs: number,
): number {
  const fmt = (ms: number | null) => (ms === null ? "skipped".padStart(10) : `${ms.toFixed(2).padStart(7)} ms`);
  let over = 0;
  console.log(`\n${"renderEntryHtml / marked".padEnd(24)}${"shape".padEnd(20)}${sizes.map((n) => `${(n / 1000).toFixed(0)}k`.padStart(11)).join("")}   over marked sanitised, then over marked`);
  for (const [shape, make] of Object.entries(RENDERER_SHAPES)) {
    const ours: (number | null)[] = [];
    const floor: number[] = [];
    const sanitisedFloor: number[] = [];
    for (const size of sizes) {
      const text = make(size);
      const previous = ours[ours.length - 1];
      ours.push(previous === null || (previous !== undefined && previous > giveUpMs) ? null : time(() => renderEntryHtml(text)));
      floor.push(time(() => markedHtml(text)));
      sanitisedFloor.push(time(() => sanitizeEntryHtml(markedHtml(text))));
    }
    const ratios = ours.map((ms, i) => (ms === null ? null : ms / sanitisedFloor[i]));
    const worst = Math.max(...ratios.map((ratio) => ratio ?? Infinity));
    if (worst > 1.5) over++;
    console.log(`${"renderEntryHtml".padEnd(24)}${shape.padEnd(20)}${ours.map(fmt).join(" ")}   ${ratios.map((r) => (r === null ? "  -  " : `${r.toFixed(2)}x`).padStart(7)).join("")}`);
    console.log(`${"  marked".padEnd(24)}${"".padEnd(20)}${floor.map(fmt).join(" ")}   ${ours.map((ms, i) => (ms === null ? "  -  " : `${(ms / floor[i]).toFixed(2)}x`).padStart(7)).join("")}`);
    console.log(`${"  marked, sanitised".padEnd(24)}${"".padEnd(20)}${sanitisedFloor.map(fmt).join(" ")}   ratio ${Number.isFinite(worst) ? worst.toFixed(2) : ">999"}x${worst > 1.5 ? "  OVER" : ""}`);
  }
  return over;
}
