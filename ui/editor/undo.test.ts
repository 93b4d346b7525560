import { describe, expect, it } from "vitest";
import { applyRedo, applyUndo, makeUndoChange, UNDO_LIMIT, UndoStack, type UndoChange } from "./undo";

const at = (start: number, end = start) => ({ start, end });

describe("undo changes", () => {
  it("undo restores the old text and selection, redo the new", () => {
    const change = makeUndoChange("hello world", "hello there", at(6, 11), at(11), "insertText")!;
    expect(change).toEqual({
      pos: 6, removed: "world", inserted: "there", selBefore: at(6, 11), selAfter: at(11),
    });
    expect(applyUndo("hello there", change)).toEqual({ body: "hello world", sel: at(6, 11) });
    expect(applyRedo("hello world", change)).toEqual({ body: "hello there", sel: at(11) });
  });

  it("a Backspace in a run of equal letters undoes at the caret", () => {
    const change = makeUndoChange("baaab", "baab", at(2), at(1), "deleteContentBackward")!;
    expect(change.pos).toBe(1);
    expect(applyUndo("baab", change).body).toBe("baaab");
  });

  // Whatever the snapshot says, undo and redo must land exactly on the old and new texts.
  it.each<[string, string, number, number, string]>([
    ["abc", "abXc", 0, 0, "insertText"],
    ["abc", "bc", 0, 0, "deleteContentBackward"],
    ["abcdef", "abef", 0, 2, "deleteByCut"],
    ["one\ntwo", "one\n- two", 9, 9, ""],
  ])("a stale snapshot still gives an exact step: %j -> %j", (prev, next, start, end, type) => {
    const change = makeUndoChange(prev, next, at(start, end), at(0), type)!;
    expect(applyUndo(next, change).body).toBe(prev);
    expect(applyRedo(prev, change).body).toBe(next);
  });

  it("no change gives no step", () => {
    expect(makeUndoChange("same", "same", at(1), at(1), "insertText")).toBeNull();
  });
});

describe("UndoStack", () => {
  const step = (n: number): UndoChange => ({
    pos: n, removed: "", inserted: "x", selBefore: at(n), selAfter: at(n + 1),
  });

  it("keeps the newest 1000 steps", () => {
    const stack = new UndoStack();
    for (let n = 0; n <= UNDO_LIMIT; n++) stack.push(step(n));
    expect(stack.undos).toHaveLength(UNDO_LIMIT);
    expect(stack.undos[0].pos).toBe(1);
    let undone = 0;
    while (stack.undo()) undone++;
    expect(undone).toBe(UNDO_LIMIT);
    expect(stack.canUndo()).toBe(false);
    expect(stack.canRedo()).toBe(true);
  });

  it("moves steps between the two lists and a push clears the redos", () => {
    const stack = new UndoStack();
    expect(stack.undo()).toBeNull();
    expect(stack.redo()).toBeNull();
    stack.push(step(1));
    stack.push(step(2));
    expect(stack.undo()?.pos).toBe(2);
    expect(stack.undo()?.pos).toBe(1);
    expect(stack.redo()?.pos).toBe(1);
    expect(stack.canRedo()).toBe(true);
    stack.push(step(3));
    expect(stack.canRedo()).toBe(false);
    expect(stack.undos.map((change) => change.pos)).toEqual([1, 3]);
    stack.reset();
    expect(stack.canUndo() || stack.canRedo()).toBe(false);
  });
});
