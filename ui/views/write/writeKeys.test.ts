// @vitest-environment jsdom
import { expect, it } from "vitest";
import { writeKeyEffect, type WriteKeyState } from "./writeKeys";

const nothingOpen: WriteKeyState = { menuOpen: false, drawerOpen: false, offerShown: false, dateEditing: false };
const escape = new KeyboardEvent("keydown", { key: "Escape" });
const ctrlE = new KeyboardEvent("keydown", { key: "e", ctrlKey: true });

it.each([
  ["Escape with the menu and the drawer open", escape, { ...nothingOpen, menuOpen: true, drawerOpen: true }, "close-menu"],
  ["Escape with the drawer and the offer open", escape, { ...nothingOpen, drawerOpen: true, offerShown: true }, "close-drawer"],
  ["Escape with the offer shown", escape, { ...nothingOpen, offerShown: true }, "decline-offer"],
  ["Escape with nothing open", escape, nothingOpen, "done"],
  ["Escape while the date is edited", escape, { ...nothingOpen, dateEditing: true }, undefined],
  ["Ctrl+E with nothing open", ctrlE, nothingOpen, "done"],
  ["Ctrl+E with the menu open", ctrlE, { ...nothingOpen, menuOpen: true }, undefined],
  ["Ctrl+E with the offer shown", ctrlE, { ...nothingOpen, offerShown: true }, undefined],
  ["Ctrl+Shift+E", new KeyboardEvent("keydown", { key: "E", ctrlKey: true, shiftKey: true }), nothingOpen, undefined],
  ["Escape during a composition", new KeyboardEvent("keydown", { key: "Escape", isComposing: true }), nothingOpen, undefined],
] as const)("%s", (_case, event, state, effect) => {
  expect(writeKeyEffect(event, state)?.effect).toBe(effect);
});
