// Random bodies built from pieces of Markdown that reach across blank lines or hide the brackets
// that would (what the render layer's cache must never cut through), and the edits of typing into
// them. A fixed-seed generator: failures repeat.
const FRAGMENTS = [
  "plain words", "**bold**", "*it", "==mark==", "`code [`", "\\[", "\\]", "[", "]", "(", ")", "](",
  "[link](x)", "![img](p.jpg)", "![a", "[^n1]", "[^n1]: note", "```", "```js", "# head", "- item",
  "1. one", "\n", "\n\n", "\n\n\n", "_u_", "~~s~~", "\r\n\r\n", "`", "[^a\n\nb]", "(x\n\ny)",
];

export function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

export function randomBody(next: () => number, parts: number): string {
  let text = "";
  for (let i = 0; i < parts; i++) text += FRAGMENTS[Math.floor(next() * FRAGMENTS.length)] + (next() < 0.5 ? " " : "");
  return text;
}

/** `rounds` random bodies, each followed by `edits` random edits of it: every text in turn. */
export function* typedBodies(seed: number, rounds: number, edits: number): Generator<string> {
  const next = random(seed);
  for (let round = 0; round < rounds; round++) {
    let text = randomBody(next, 5 + Math.floor(next() * 60));
    yield text;
    for (let edit = 0; edit < edits; edit++) {
      const at = Math.floor(next() * (text.length + 1));
      const removed = next() < 0.3 ? Math.floor(next() * 4) : 0;
      const inserted = next() < 0.7 ? FRAGMENTS[Math.floor(next() * FRAGMENTS.length)] : "";
      text = text.slice(0, at) + inserted + text.slice(at + removed);
      yield text;
    }
  }
}
