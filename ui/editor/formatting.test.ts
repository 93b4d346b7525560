// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import {
  ITALIC_MARKER_KEY,
  italicMarker,
  pairCloser,
  toggleInlineFormat,
  wordAt,
  wrapSelection,
  type FormatKind,
} from "./formatting";

// "|" marks the caret, "[" and "]" the selection, in both the input and the expected result.
function parse(marked: string): { text: string; start: number; end: number } {
  const caret = marked.indexOf("|");
  if (caret >= 0) return { text: marked.replace("|", ""), start: caret, end: caret };
  const start = marked.indexOf("[");
  const end = marked.indexOf("]") - 1;
  return { text: marked.replace("[", "").replace("]", ""), start, end };
}

function show(text: string, start: number, end: number): string {
  if (start === end) return text.slice(0, start) + "|" + text.slice(start);
  return text.slice(0, start) + "[" + text.slice(start, end) + "]" + text.slice(end);
}

function toggle(marked: string, kind: FormatKind, preference = "*"): string {
  const { text, start, end } = parse(marked);
  const edit = toggleInlineFormat(text, start, end, kind, preference);
  return show(edit.body, edit.selStart, edit.selEnd);
}

describe("toggleInlineFormat", () => {
  it.each<[string, string, FormatKind, string]>([
    ["caret in a word formats the whole word", "say he|llo now", "bold", "say **[hello]** now"],
    ["toggling again removes the marks", "say **[hello]** now", "bold", "say [hello] now"],
    ["a selection that includes the marks", "say [**hello**] now", "bold", "say [hello] now"],
    ["caret between blanks inserts the pair", "a | b", "bold", "a **|** b"],
    ["only blanks selected", "a[   ]b", "highlight", "a==|==   b"],
    ["lines formatted separately, blank line kept", "[one\n\ntwo]", "strike", "~~[one~~\n\n~~two]~~"],
    ["a mixed selection adds the marker where missing", "[**one**\ntwo]", "bold", "**[one**\n**two]**"],
    ["bold off a word between three stars leaves it italic", "***[word]***", "bold", "*[word]*"],
    ["italic off a word between three stars leaves it bold", "***[word]***", "italic", "**[word]**"],
    ["italic removes underscores with the star preference", "an _[word]_ here", "italic", "an [word] here"],
    ["italic with the caret inside an underscored word", "an _wo|rd_ here", "italic", "an [word] here"],
    ["italic on a bold word adds one star a side", "**[word]**", "italic", "***[word]***"],
    ["apostrophes belong to the word", "I don|'t know", "bold", "I **[don't]** know"],
    ["hyphens and curly apostrophes too", "a well-kn|own it\u2019s", "bold", "a **[well-known]** it\u2019s"],
    ["highlight at a selection edge inside a line", "x [two words] y", "highlight", "x ==[two words]== y"],
  ])("%s", (_name, input, kind, expected) => {
    expect(toggle(input, kind)).toBe(expected);
  });

  it("uses the underscore preference for italic", () => {
    expect(toggle("a wo|rd", "italic", "_")).toBe("a _[word]_");
    expect(toggle("a *[word]*", "italic", "_")).toBe("a [word]");
  });
});

describe("wordAt", () => {
  it.each<[string, number, { start: number; end: number } | null]>([
    ["don't stop", 2, { start: 0, end: 5 }],
    ["a  b", 2, null],
    ["end", 3, { start: 0, end: 3 }],
    ["", 0, null],
  ])("%j at %d", (text, pos, word) => {
    expect(wordAt(text, pos)).toEqual(word);
  });
});

describe("pair wrapping", () => {
  it("wraps the selection and keeps it on the wrapped text", () => {
    expect(pairCloser("(")).toBe(")");
    expect(pairCloser("\"")).toBe("\"");
    expect(pairCloser("a")).toBeNull();
    expect(pairCloser("constructor")).toBeNull();
    const edit = wrapSelection("a word here", 2, 6, "(", ")");
    expect(show(edit.body, edit.selStart, edit.selEnd)).toBe("a ([word]) here");
  });
});

describe("italicMarker", () => {
  afterEach(() => localStorage.clear());

  it("reads the preference at each call", () => {
    expect(italicMarker()).toBe("*");
    localStorage.setItem(ITALIC_MARKER_KEY, "_");
    expect(italicMarker()).toBe("_");
    localStorage.setItem(ITALIC_MARKER_KEY, "something else");
    expect(italicMarker()).toBe("*");
  });
});
