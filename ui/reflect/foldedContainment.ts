// Whether a folded sentence contains one of a set of folded texts, or one of them contains it.
// Asked once for every scored sentence of a build, over every highlight and noted sentence of the
// sample: comparing each pair made a journal of many notes cost the product of the two counts.

// Folded text never holds a line feed (the fold turns every run of white space into one blank), so
// a line feed can join the texts without letting a match run from one into the next.
const JOIN = "\n";
const KEY_LENGTH = 4;

export interface FoldedContainment {
  /** Some text contains `folded`. */
  inside(folded: string): boolean;
  /** `folded` contains some text. */
  holds(folded: string): boolean;
}

/** Texts that are empty are ignored; `folded` is expected not to be empty. */
export function foldedContainment(texts: Iterable<string>): FoldedContainment {
  const distinct = new Set<string>();
  for (const text of texts) if (text !== "") distinct.add(text);
  const joined = [...distinct].join(JOIN);
  // Texts by their first few characters; shorter ones are tried one by one.
  const byKey = new Map<string, string[]>();
  const short: string[] = [];
  for (const text of distinct) {
    if (text.length < KEY_LENGTH) {
      short.push(text);
      continue;
    }
    const key = text.slice(0, KEY_LENGTH);
    const list = byKey.get(key);
    if (list) list.push(text);
    else byKey.set(key, [text]);
  }
  return {
    inside: (folded) => joined.includes(folded),
    holds: (folded) => {
      if (short.some((text) => folded.includes(text))) return true;
      for (let i = 0; i + KEY_LENGTH <= folded.length; i++) {
        const list = byKey.get(folded.slice(i, i + KEY_LENGTH));
        if (list && list.some((text) => folded.startsWith(text, i))) return true;
      }
      return false;
    },
  };
}
