import { describe, expect, it } from "vitest";
import {
  addNote,
  appendNoteDefinition,
  definitionAt,
  definitionById,
  definitionTextStart,
  editNote,
  localDateId,
  NOTE_DEF_RE,
  NOTE_REF_RE,
  notedSentences,
  noteDefinitions,
  noteReferences,
  notesInOrder,
  notesOfSentence,
  refAt,
  refById,
  refForJump,
  refRange,
  refsOfSentence,
  removeRangeTidy,
  uniqueNoteId,
} from "./notes";

const BODY = [
  "It rained all day.[^a] We stayed in.[^b][^c] Tea.  [^far]",
  "",
  "[^a]: cold",
  "[^b]:no blank",
  "[^c]: ",
  "[^a]: colder",
  "[^two words]: never referenced",
].join("\n");

describe("reading notes", () => {
  it("find definitions with their line ranges and references with their places", () => {
    const defs = noteDefinitions(BODY);
    expect(defs.map((d) => [d.id, d.text])).toEqual([
      ["a", "cold"],
      ["b", "no blank"],
      ["c", ""],
      ["a", "colder"],
      ["two words", "never referenced"],
    ]);
    const first = defs[0];
    expect(BODY.slice(first.start, first.end)).toBe("[^a]: cold");
    expect(noteReferences(BODY).map((r) => [r.id, BODY.slice(r.pos, refRange(r).end)])).toEqual([
      ["a", "[^a]"],
      ["b", "[^b]"],
      ["c", "[^c]"],
      ["far", "[^far]"],
    ]);
  });

  it("list notes in reference order with the last definition's text, leaving out empty ones", () => {
    expect(notesInOrder(BODY)).toEqual([
      { id: "a", text: "colder", refPos: BODY.indexOf("[^a]") },
      { id: "b", text: "no blank", refPos: BODY.indexOf("[^b]") },
    ]);
    expect(definitionById(BODY, "a")?.text).toBe("cold");
  });

  it("attach references inside, right after or one character after a sentence, and those chained on", () => {
    expect(refsOfSentence(BODY, "It rained all day.").map((r) => r.id)).toEqual(["a"]);
    expect(refsOfSentence(BODY, "We stayed in.").map((r) => r.id)).toEqual(["b", "c"]);
    expect(refsOfSentence(BODY, "Tea.")).toEqual([]);
    expect(refsOfSentence("One. [^x][^y] two", "One.").map((r) => r.id)).toEqual(["x", "y"]);
    expect(refsOfSentence("Mid[^x]dle word.", "Middle word.").map((r) => r.id)).toEqual(["x"]);
    expect(refsOfSentence(BODY, "Not in the body.")).toEqual([]);
    expect(notesOfSentence(BODY, "We stayed in.")).toEqual([{ id: "b", text: "no blank" }]);
  });

  it("give for each reference the folded sentence leading up to it", () => {
    const body = "First **one**.[^1] Second one![^2]\nNew line, no stop[^3] Wait?  Tail…[^4]\n.[^5]";
    // A stop directly followed by a reference ends no sentence, so the second text runs back to the
    // line start; the two-way containment test that reads these still finds both sentences.
    expect(notedSentences(body)).toEqual(["First one.", "First one. Second one!", "New line, no stop", "Tail…", "."]);
  });

  it("find references and definitions at a position", () => {
    const body = "ab[^x] cd [^y]\n\n[^x]: note";
    expect(refAt(body, 2)?.id).toBe("x");
    expect(refAt(body, 6)?.id).toBe("x");
    expect(refAt(body, 7)).toBeNull();
    expect(refForJump(body, 7)?.id).toBe("y");
    expect(refForJump(body, 20)?.id).toBe("x");
    expect(refForJump("no refs", 0)).toBeNull();
    expect(refById(body, "y")?.pos).toBe(10);
    const def = definitionAt(body, body.length)!;
    expect(def.id).toBe("x");
    expect(definitionAt(body, 3)).toBeNull();
    expect(body.slice(definitionTextStart(def))).toBe("note");
    // Written without a blank after the colon, the text start is clamped to the line end.
    expect(definitionTextStart(definitionById("[^x]:", "x")!)).toBe(5);
  });
});

describe("ids", () => {
  it("make a local date id and number it when taken", () => {
    expect(localDateId(new Date(2024, 2, 3, 23, 59))).toBe("2024-03-03");
    expect(uniqueNoteId("a[^2024-03-03]\n[^2024-03-03-2]: x", "2024-03-03")).toBe("2024-03-03-3");
    expect(uniqueNoteId("[^2024-03-03]: only defined", "2024-03-03")).toBe("2024-03-03-2");
    expect(uniqueNoteId("nothing", "2024-03-03")).toBe("2024-03-03");
  });
});

describe("adding notes", () => {
  it("add a reference after the sentence and a definition after a blank line", () => {
    expect(addNote("It rained.\n\nMore.\n\n\n", "It rained.", "  cold\n and   wet ", "2024-03-03")).toEqual({
      body: "It rained.[^2024-03-03]\n\nMore.\n\n[^2024-03-03]: cold and wet",
      id: "2024-03-03",
      note: "cold and wet",
    });
  });

  it("add after the last attached reference, on the next line after existing definitions", () => {
    const body = "It rained.[^x][^y] Later.\n\n[^x]: one\n[^y]: two";
    const edit = addNote(body, "It rained.", "three", "x");
    expect(edit?.id).toBe("x-2");
    expect(edit?.body).toBe("It rained.[^x][^y][^x-2] Later.\n\n[^x]: one\n[^y]: two\n[^x-2]: three");
  });

  it("number two notes of one day apart", () => {
    const first = addNote("One. Two.", "One.", "a", "2024-03-03")!;
    const second = addNote(first.body, "Two.", "b", "2024-03-03")!;
    expect(second.id).toBe("2024-03-03-2");
    expect(notesInOrder(second.body).map((n) => [n.id, n.text])).toEqual([
      ["2024-03-03", "a"],
      ["2024-03-03-2", "b"],
    ]);
  });

  it("add nothing for an empty note or a sentence that is not there", () => {
    expect(addNote("One.", "One.", " \n ")).toBeNull();
    expect(addNote("One.", "Two.", "note")).toBeNull();
  });

  it.each([
    ["", "x", "t", "\n\n[^x]: t"],
    ["Text  \n\n", "x", "t", "Text\n\n[^x]: t"],
    ["Text\n\n[^a]: one\n", "x", "t", "Text\n\n[^a]: one\n[^x]: t"],
  ])("append a definition to %j", (body, id, text, expected) => {
    expect(appendNoteDefinition(body, id, text)).toBe(expected);
  });
});

describe("editing and deleting notes", () => {
  const body = "It rained.[^x] Later.\n\n[^x]: cold";

  it("replace the definition line, or append one that is missing", () => {
    expect(editNote(body, "x", " very\ncold ")).toEqual({
      body: "It rained.[^x] Later.\n\n[^x]: very cold",
      note: "very cold",
    });
    expect(editNote("It rained.[^x]", "x", "new")).toEqual({ body: "It rained.[^x]\n\n[^x]: new", note: "new" });
  });

  it("change nothing for the same text or an unknown id", () => {
    expect(editNote(body, "x", "  cold ")).toBeNull();
    expect(editNote(body, "nope", "text")).toBeNull();
  });

  it.each([
    ["the only definition at the end", body, "It rained. Later."],
    // Exactly the line and its line break go; the blank line below it stays.
    ["a definition above its reference", "[^x]: cold\n\nIt rained.[^x] Later.", "\nIt rained. Later."],
    ["a definition among others", "A.[^x] B.[^y]\n\n[^x]: one\n[^y]: two", "A. B.[^y]\n\n[^y]: two"],
    ["a definition between paragraphs", "A.[^x]\n\n[^x]: one\n\nB.", "A.\n\nB."],
    ["a reference without a definition", "A.[^x] B.", "A. B."],
    ["a definition without a reference", "A.\n\n[^x]: orphan", "A."],
  ])("delete %s", (_name, source, expected) => {
    expect(editNote(source, "x", " ")).toEqual({ body: expected, note: null });
  });
});

describe("removeRangeTidy", () => {
  it.each([
    ["trailing content keeps blanks before the line break", "A  \n\nB", 5, 6, "A  "],
    ["at most one blank line between what remains", "A\n\n\nB\n\n\nC", 4, 5, "A\n\nC"],
    ["the line break after the range goes too", "A\nB\nC", 2, 3, "A\nC"],
    ["few line breaks are kept as they are", "A\n\nB\nC", 3, 4, "A\n\nC"],
  ])("%s", (_name, body, start, end, expected) => {
    expect(removeRangeTidy(body, start, end)).toBe(expected);
  });
});

describe("finding notes in a large body", () => {
  // The grammar as its expressions read it, line by line and match by match.
  const definitionsByLines = (body: string) => {
    let lineStart = 0;
    return body.split("\n").flatMap((line) => {
      const match = NOTE_DEF_RE.exec(line);
      const start = lineStart;
      lineStart += line.length + 1;
      return match ? [{ id: match[1], text: match[2].trim(), start, end: start + line.length }] : [];
    });
  };
  const referencesByMatches = (body: string) =>
    [...body.matchAll(NOTE_REF_RE)].filter((m) => body[m.index + m[0].length] !== ":").map((m) => ({ id: m[1], pos: m.index }));

  it.each([
    ["[^a]: first line\n[^[^b]] [^ c] [^d\u00a0e] [^f][^g]:x\n [^h]: indented\n[^i]:\n[^j]: crlf\r\n[^k]"],
    ["[^[^a]: one\n\n[^\n[^b]: after an open mark\n[^]: empty\ntext [^c] and [^c]"],
    [Array.from({ length: 300 }, (_, n) => (n % 3 ? `Line ${n}.[^n${n % 7}] ` : `[^n${n % 7}]: Note ${n}.`)).join("\n")],
  ])("finds what the expressions find in %#", (body) => {
    expect(noteDefinitions(body)).toEqual(definitionsByLines(body));
    expect(noteReferences(body)).toEqual(referencesByMatches(body));
  });
});
