// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { entryKeyEffect, type EntryKeyState } from "./entryKeys";

const reading: EntryKeyState = {
  editing: false,
  menuOpen: false,
  dateEditing: false,
  lightboxOpen: false,
  pillShown: false,
  drawerOpen: false,
  deleteEntryAsked: false,
  deleteReplaysAsked: false,
};
const editing: EntryKeyState = { ...reading, editing: true };

const escape = new KeyboardEvent("keydown", { key: "Escape" });
const ctrlE = new KeyboardEvent("keydown", { key: "E", ctrlKey: true });
const ctrlBracket = new KeyboardEvent("keydown", { key: "[", ctrlKey: true });

describe("entryKeyEffect", () => {
  it.each([
    ["Escape in reading with nothing open", escape, reading, "back"],
    ["Escape with the pill and the lightbox shown", escape, { ...reading, pillShown: true, lightboxOpen: true }, "close-pill"],
    ["Escape with the lightbox shown", escape, { ...reading, lightboxOpen: true }, "close-lightbox"],
    ["Escape with the menu open behind a question", escape, { ...reading, menuOpen: true, deleteEntryAsked: true }, "close-menu"],
    ["Escape with both questions asked", escape, { ...reading, deleteEntryAsked: true, deleteReplaysAsked: true }, "cancel-delete-entry"],
    ["Escape with the replays question", escape, { ...editing, deleteReplaysAsked: true }, "cancel-delete-replays"],
    ["Escape while editing with the drawer open", escape, { ...editing, drawerOpen: true }, "close-drawer"],
    ["Escape while editing", escape, editing, "leave-edit"],
    ["Ctrl+E while reading", ctrlE, reading, "toggle-edit"],
    ["Ctrl+E while editing with the drawer open", ctrlE, { ...editing, drawerOpen: true }, "toggle-edit"],
    ["Ctrl+[ with the lightbox and the menu open", ctrlBracket, { ...reading, lightboxOpen: true, menuOpen: true }, "back"],
  ] as const)("%s", (_case, event, state, effect) => {
    expect(entryKeyEffect(event, state)?.effect).toBe(effect);
  });

  it("leaves Ctrl+E alone while something is open over the text, and composition keys to the input method", () => {
    for (const open of ["menuOpen", "dateEditing", "lightboxOpen", "pillShown", "deleteEntryAsked", "deleteReplaysAsked"] as const) {
      expect(entryKeyEffect(ctrlE, { ...reading, [open]: true }), open).toBeNull();
    }
    expect(entryKeyEffect(new KeyboardEvent("keydown", { key: "Escape", isComposing: true }), editing)).toBeNull();
    expect(entryKeyEffect(new KeyboardEvent("keydown", { key: "e", ctrlKey: true, shiftKey: true }), reading)).toBeNull();
    expect(entryKeyEffect(new KeyboardEvent("keydown", { key: "e", ctrlKey: true, metaKey: true }), reading)).toBeNull();
  });

  it("marks only the chords as taken from the engine", () => {
    expect([ctrlE, ctrlBracket, escape].map((event) => entryKeyEffect(event, reading)?.chord)).toEqual([true, true, false]);
  });
});
