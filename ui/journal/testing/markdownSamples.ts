// Random Markdown for comparing a rewritten text function with the one it replaced: short texts
// drawn from the marks and characters whose handling differs between the rules, so that a few
// thousand draws reach every branch.

export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const PIECES = [
  "[", "]", "(", ")", "![", "[^", "]:", "](", "^", ":", "#", "## ", ">", "> ", "-", "- ", "* ", "+ ",
  "*", "**", "_", "~", "`", "==", "=", "\\", "\n", "\n\n", " ", "  ", "\t", "\r", "\r\n", "1", "12. ",
  ".", "!", "?", "…", "a", "word", "Word", "http://x.y/z", "https://q", "\u00a0", "\u2028", "---",
  "<b>", "</b>", "&",
];

export function randomMarkdown(random: () => number, maxPieces = 24): string {
  const count = Math.floor(random() * maxPieces);
  let text = "";
  for (let i = 0; i < count; i++) text += PIECES[Math.floor(random() * PIECES.length)];
  return text;
}
