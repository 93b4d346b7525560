import { describe, expect, it } from "vitest";
import { diffForInput, diffTexts, type TextOp } from "./textOps";

function apply(text: string, op: TextOp): string {
  const removed = op.kind === "insert" ? 0 : op.length;
  const inserted = op.kind === "delete" ? "" : op.text;
  return text.slice(0, op.pos) + inserted + text.slice(op.pos + removed);
}

describe("diffTexts", () => {
  it.each<[string, string, TextOp | null]>([
    ["same", "same", null],
    ["aa", "aaa", { kind: "insert", pos: 2, text: "a" }],
    ["abc", "abd", { kind: "replace", pos: 2, length: 1, text: "d" }],
    ["abcd", "ad", { kind: "delete", pos: 1, length: 2 }],
    ["", "x", { kind: "insert", pos: 0, text: "x" }],
    ["ab", "", { kind: "delete", pos: 0, length: 2 }],
    // The suffix may not overlap the prefix: "aba" -> "a" keeps the first "a".
    ["aba", "a", { kind: "delete", pos: 1, length: 2 }],
  ])("%j -> %j", (prev, next, op) => {
    expect(diffTexts(prev, next)).toEqual(op);
  });
});

describe("diffForInput", () => {
  it.each<[string, string, string, number, number, string, TextOp | null]>([
    ["typing into a run of equal letters at the caret", "aaa", "aaaa", 1, 1, "insertText",
      { kind: "insert", pos: 1, text: "a" }],
    ["typing over a selection", "hello world", "hello there", 6, 11, "insertText",
      { kind: "replace", pos: 6, length: 5, text: "there" }],
    ["a reversed selection is put in order", "hello world", "hello there", 11, 6, "insertText",
      { kind: "replace", pos: 6, length: 5, text: "there" }],
    ["Backspace inside a run removes the character before the caret", "aaa", "aa", 1, 1,
      "deleteContentBackward", { kind: "delete", pos: 0, length: 1 }],
    ["word deletion backward", "one two", "one ", 7, 7, "deleteWordBackward",
      { kind: "delete", pos: 4, length: 3 }],
    ["Delete inside a run removes the character at the caret", "aaa", "aa", 1, 1,
      "deleteContentForward", { kind: "delete", pos: 1, length: 1 }],
    ["cut of a range", "abcdef", "aef", 1, 4, "deleteByCut", { kind: "delete", pos: 1, length: 3 }],
    ["a collapsed cut falls back to the difference", "abc", "ac", 1, 1, "deleteByCut",
      { kind: "delete", pos: 1, length: 1 }],
    ["the editor's own types use the difference", "aaa", "aaaa", 1, 1, "formatInline",
      { kind: "insert", pos: 3, text: "a" }],
    ["an insertion whose end lies before the selection start", "abcdef", "abc", 5, 5, "insertText",
      { kind: "delete", pos: 3, length: 3 }],
    ["equal texts", "abc", "abc", 1, 1, "insertText", null],
  ])("%s", (_name, prev, next, selStart, selEnd, inputType, op) => {
    expect(diffForInput(prev, next, selStart, selEnd, inputType)).toEqual(op);
  });

  // A stale selection snapshot must never produce an op that rewrites the text wrongly: every
  // undo step and replay line built after it would be off.
  it.each<[string, string, string, number, number, string]>([
    ["insertion reported at the wrong place", "abc", "abXc", 0, 0, "insertText"],
    ["a Backspace at the start with text removed elsewhere", "abc", "bc", 0, 0, "deleteContentBackward"],
    ["a forward deletion past the end", "abc", "ab", 3, 3, "deleteContentForward"],
    ["a range deletion that removed something else", "abcdef", "abef", 0, 2, "deleteByCut"],
    ["a typed change that removed text without a range", "abc", "ac", 2, 2, "insertText"],
  ])("falls back to the difference for %s", (_name, prev, next, selStart, selEnd, inputType) => {
    const op = diffForInput(prev, next, selStart, selEnd, inputType);
    expect(op).not.toBeNull();
    expect(apply(prev, op!)).toBe(next);
    expect(op).toEqual(diffTexts(prev, next));
  });
});
