// @vitest-environment jsdom
// The palette's preference commands and the root's shown preferences, both views of the one
// preference table: what each command stores, announces and says, and that whatever changes a
// preference reaches what shows it.
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { CommandActions } from "../commands/commands";
import { setPreference } from "../preferences/registry";
import { commandActions } from "./commandActions";
import { useShownPreferences } from "./useShownPreferences";

const EVENTS = ["nimbrel:prefs-changed", "nimbrel:new-entry-button", "nimbrel:notes-view"];
let heard: string[] = [];
const listen = (event: Event) => heard.push(`event ${event.type}`);

function actions(): CommandActions {
  const nothing = () => undefined;
  return commandActions({
    newEntry: nothing,
    go: nothing,
    back: nothing,
    openDoc: nothing,
    openSettings: nothing,
    checkUpdates: nothing,
    sweepInbox: nothing,
    rebuildIndex: nothing,
    showNotice: (text, duration) => heard.push(`notice ${text} ${duration}`),
  });
}

beforeEach(() => {
  localStorage.clear();
  heard = [];
  for (const name of EVENTS) window.addEventListener(name, listen);
});
afterEach(() => {
  for (const name of EVENTS) window.removeEventListener(name, listen);
  document.documentElement.removeAttribute("data-theme");
});

describe("the palette's preference commands", () => {
  const [CHANGED, PEN_EVENT, NOTES_EVENT] = EVENTS.map((name) => `event ${name}`);

  // Run twice from a fresh profile: what is stored and heard, in order, each time.
  it.each<[keyof CommandActions, string, [string, string[]], [string, string[]]]>([
    [
      "toggleFab",
      "nimbrel-new-entry-button",
      ["off", [PEN_EVENT, CHANGED, "notice The pen is put away — Ctrl+N still works 3500"]],
      ["on", [PEN_EVENT, CHANGED, "notice The pen is back on every screen 3500"]],
    ],
    [
      "toggleReplayRecording",
      "nimbrel:record-replay",
      ["off", [CHANGED, "notice Not recording the writing process 3500"]],
      ["on", [CHANGED, "notice Recording the writing process 3500"]],
    ],
    [
      "toggleReflectEngagement",
      "nimbrel:reflect-engagement",
      ["off", [CHANGED, "notice Reflect just shows — nothing is counted 3500"]],
      ["on", [CHANGED, "notice Reflect responds to highlights and notes 3500"]],
    ],
    [
      "toggleNotesView",
      "nimbrel:notes-view",
      ["traditional", [NOTES_EVENT, CHANGED, "notice Footnotes read traditionally — numbered, listed at the foot 3500"]],
      ["inline", [NOTES_EVENT, CHANGED, "notice Footnotes read as inline responses 3500"]],
    ],
  ])("%s stores under %s, announces, then says so", (action, key, first, second) => {
    const run = actions()[action] as () => void;
    for (const [stored, said] of [first, second]) {
      heard = [];
      run();
      expect([localStorage.getItem(key), heard]).toEqual([stored, said]);
    }
  });

  it.each([
    ["dark", "Dark appearance", "dark"],
    ["light", "Light appearance", null],
    ["system", "Appearance matches the system", null],
  ] as const)("setAppearance %s applies, stores, announces and says %j", (appearance, said, theme) => {
    actions().setAppearance(appearance);
    expect(localStorage.getItem("nimbrel-appearance")).toBe(appearance);
    expect(document.documentElement.getAttribute("data-theme")).toBe(theme);
    expect(heard).toEqual([CHANGED, `notice ${said} 3500`]);
  });
});

it("the root shows the pen and the notes view as the table holds them, whoever changes them", () => {
  const shown: string[] = [];
  function Root() {
    const { fabEnabled, notesView } = useShownPreferences();
    shown.push(`${fabEnabled} ${notesView}`);
    return null;
  }
  const view = render(<Root />);
  expect(shown).toEqual(["true inline"]);
  act(() => actions().toggleFab());
  act(() => setPreference("traditionalNotes", true));
  // A preference the root does not draw with draws nothing again.
  act(() => actions().toggleReplayRecording());
  act(() => setPreference("underscoreItalics", true));
  // The pen's own event, from whoever stored it.
  localStorage.setItem("nimbrel-new-entry-button", "on");
  act(() => void window.dispatchEvent(new Event("nimbrel:new-entry-button")));
  expect(shown).toEqual(["true inline", "false inline", "false traditional", "true traditional"]);
  view.unmount();
});
