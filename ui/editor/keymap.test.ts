import { describe, expect, it } from "vitest";
import { bindingForEvent, duplicateChords } from "./keymap";
import { WRITE_AREA_KEYMAP } from "./writeAreaKeymap";

const press = (key: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean; shiftKey: boolean }> = {}) => ({
  key,
  ctrlKey: true,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("the editor's keymap", () => {
  it("binds no chord twice", () => {
    expect(duplicateChords(WRITE_AREA_KEYMAP)).toEqual([]);
    expect(duplicateChords([{ chord: "mod+B" }, { chord: "mod+I" }, { chord: "mod+b" }, { chord: "mod+shift+b" }])).toEqual(["mod+b"]);
  });

  it.each([
    ["z", {}, false, "undo"],
    ["Z", { shiftKey: true }, false, "redo"],
    ["y", {}, false, "redo"],
    ["Y", { shiftKey: true }, false, null],
    ["b", {}, false, "bold"],
    ["i", {}, false, "italic"],
    ["b", { shiftKey: true }, false, null],
    ["b", { altKey: true }, false, null],
    ["z", { metaKey: true }, false, null],
    ["z", { ctrlKey: false }, false, null],
    ["z", {}, true, null],
    ["b", {}, true, "bold"],
  ] as const)("resolves %s %o (composing %s) to %s", (key, mods, composing, action) => {
    expect(bindingForEvent(WRITE_AREA_KEYMAP, press(key, mods), composing)?.action ?? null).toBe(action);
  });
});
