// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { COMMANDS, type CommandContext } from "./commands";
import { buildPaletteGroups, compareTitles } from "./paletteRows";
import { Prompter } from "./Prompter";
import { RECENTS_KEY } from "./recents";
import { context, recordingActions } from "./testing/commandFixtures";

afterEach(() => {
  cleanup();
  localStorage.clear();
  document.body.innerHTML = "";
});

// In StrictMode, as the App renders it, so effects run twice on mount.
function openPalette(ctx: CommandContext = context()) {
  const actions = recordingActions();
  const onClose = vi.fn();
  const view = render(
    <StrictMode>
      <Prompter ctx={ctx} actions={actions} onClose={onClose} />
    </StrictMode>,
  );
  const input = document.querySelector<HTMLInputElement>(".prompter__input")!;
  return { actions, onClose, input, view };
}

const sections = () => [...document.querySelectorAll(".prompter__section")].map((node) => node.textContent);
const rows = () => [...document.querySelectorAll<HTMLElement>(".prompter__row")];
const selectedTitle = () => document.querySelector(".prompter__row--selected .prompter__title")?.textContent;

describe("Prompter", () => {
  it("renders into the body as a named dialog with the focus in its field, and every command once", () => {
    const { input } = openPalette();
    expect(screen.getByRole("dialog", { name: "Command palette" })).toBeTruthy();
    expect(document.querySelector(".prompter")!.parentElement).toBe(document.body);
    expect(document.activeElement).toBe(input);
    expect(input.placeholder).toBe("Type a command…");
    expect(sections()).toEqual([]);
    expect(rows()).toHaveLength(COMMANDS.length);
    expect([...document.querySelectorAll(".prompter__foot > span")].map((hint) => [hint.querySelector("b")!.textContent, hint.textContent])).toEqual([
      ["↑↓", "↑↓ choose"],
      ["↩", "↩ run"],
      ["esc", "esc back to where you were"],
    ]);
  });

  it("sorts by title in one fixed locale, whatever the process runs in", () => {
    openPalette();
    const titles = rows().map((row) => row.querySelector(".prompter__title")!.textContent);
    const expected = COMMANDS.map((command) => command.title).sort(new Intl.Collator("en").compare);
    expect(titles).toEqual(expected);
    // A locale with the "ch" digraph would move the Change and Check commands after the H titles.
    expect(new Intl.Collator("cs").compare("Check the phone inbox", "Highlight the selection")).toBeGreaterThan(0);
    expect(compareTitles("Check the phone inbox", "Highlight the selection")).toBeLessThan(0);
  });

  it("shows recent commands first after one is run, and the full list with it again", () => {
    const first = openPalette(context({ view: "timeline" }));
    fireEvent.change(first.input, { target: { value: "reflect" } });
    expect(selectedTitle()).toBe("Go to Reflect");
    fireEvent.keyDown(first.input, { key: "Enter" });
    expect(first.actions.calls).toEqual([["go", "reflection"]]);
    expect(first.onClose).toHaveBeenCalledTimes(1);
    expect(JSON.parse(localStorage.getItem(RECENTS_KEY)!)).toEqual(["go.reflect"]);
    first.view.unmount();

    localStorage.setItem(RECENTS_KEY, JSON.stringify(["no.such", "go.reflect"]));
    openPalette();
    expect(sections()).toEqual(["Recent", "Commands"]);
    const titles = rows().map((row) => row.querySelector(".prompter__title")!.textContent);
    expect(titles[0]).toBe("Go to Reflect");
    expect(titles.filter((title) => title === "Go to Reflect")).toHaveLength(2);
    expect(rows()).toHaveLength(COMMANDS.length + 1);
  });

  it("says so when nothing matches, and Enter then does nothing", () => {
    const { input, actions, onClose } = openPalette();
    fireEvent.change(input, { target: { value: "  zebra  " } });
    expect(document.querySelector(".prompter__empty")!.textContent).toBe("Nothing answers to “zebra” here.");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(actions.calls).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("on the Timeline selects the first available row, greys the rest, and lets Enter on them do nothing", () => {
    const { input, actions, onClose } = openPalette(context({ view: "timeline" }));
    const flat = buildPaletteGroups(context({ view: "timeline" }), "", []).flatMap((group) => group.items);
    const firstEnabled = flat.findIndex((row) => row.enabled);
    expect(selectedTitle()).toBe(flat[firstEnabled].cmd.title);
    const read = rows().find((row) => row.dataset.commandId === "entry.read")!;
    expect(read.className).toContain("prompter__row--disabled");
    expect(read.getAttribute("aria-disabled")).toBe("true");

    // Walk down onto a greyed row: arrows pass through unavailable rows.
    const target = flat.findIndex((row, index) => index > firstEnabled && !row.enabled);
    for (let i = firstEnabled; i < target; i++) fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(selectedTitle()).toBe(flat[target].cmd.title);
    fireEvent.keyDown(input, { key: "Enter" });
    expect(actions.calls).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();

    // The pointer never selects a greyed row, and a click on one does nothing.
    const enabledRow = rows().find((row) => !row.className.includes("disabled") && !row.className.includes("selected"))!;
    fireEvent.mouseMove(read);
    expect(selectedTitle()).toBe(flat[target].cmd.title);
    fireEvent.click(read);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseMove(enabledRow);
    expect(document.querySelector(".prompter__row--selected")).toBe(enabledRow);

    // No wrapping at either end.
    for (let i = 0; i < 60; i++) fireEvent.keyDown(input, { key: "ArrowUp" });
    expect(document.querySelector(".prompter__row--selected")).toBe(rows()[0]);
    for (let i = 0; i < 60; i++) fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(document.querySelector(".prompter__row--selected")).toBe(rows()[rows().length - 1]);
    // Typing puts the selection back to automatic.
    fireEvent.change(input, { target: { value: "timeline" } });
    expect(selectedTitle()).toBe("Go to Timeline");
  });

  it("marks checked and danger rows only as the context says", () => {
    openPalette(context({ view: "entry", appearance: "dark" }));
    const row = (id: string) => rows().find((node) => node.dataset.commandId === id)!;
    expect(row("appearance.dark").className).toContain("prompter__row--checked");
    expect(row("appearance.light").className).not.toContain("prompter__row--checked");
    expect(row("entry.delete").className).toContain("prompter__row--danger");
    expect(row("entry.delete").className).not.toContain("prompter__row--disabled");
    expect(row("import.dayone-delete").className).toContain("prompter__row--disabled");
    expect(row("entry.new").querySelector(".prompter__chord")!.textContent).toBe("Ctrl+N");
  });

  it("hands the focus and selection back before a command runs, so Bold finds the very selection", () => {
    const textarea = document.createElement("textarea");
    textarea.value = "some words here";
    document.body.append(textarea);
    textarea.focus();
    textarea.setSelectionRange(5, 10);
    const { input, actions } = openPalette(context({ view: "write", editing: true }));
    expect(document.activeElement).toBe(input);
    let seen: [Element | null, number, number] | undefined;
    actions.signalView = (id: string) => {
      seen = [document.activeElement, textarea.selectionStart, textarea.selectionEnd];
      actions.calls.push(["signalView", id]);
    };
    fireEvent.change(input, { target: { value: "bold" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(actions.calls).toEqual([["signalView", "format.bold"]]);
    expect(seen).toEqual([textarea, 5, 10]);
  });

  it("Escape and the scrim restore the focus and close; no key reaches the window", () => {
    const textarea = document.createElement("textarea");
    textarea.value = "abc";
    document.body.append(textarea);
    textarea.focus();
    textarea.setSelectionRange(1, 2);
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    try {
      const { input, onClose, view } = openPalette();
      fireEvent.keyDown(input, { key: "n", ctrlKey: true });
      fireEvent.keyDown(input, { key: "k", ctrlKey: true });
      fireEvent.keyDown(input, { key: "Escape" });
      expect(windowKeys).not.toHaveBeenCalled();
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(document.activeElement).toBe(textarea);
      expect([textarea.selectionStart, textarea.selectionEnd]).toEqual([1, 2]);
      view.unmount();

      const second = openPalette();
      textarea.remove();
      act(() => {
        fireEvent.click(document.querySelector(".prompter__scrim")!);
      });
      expect(second.onClose).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener("keydown", windowKeys);
    }
  });

  it("runs the command with the context of its last render", () => {
    const actions = recordingActions();
    const onClose = vi.fn();
    const view = render(<Prompter ctx={context({ view: "settings" })} actions={actions} onClose={onClose} />);
    const goSettings = () => rows().find((row) => row.dataset.commandId === "go.settings")!;
    expect(goSettings().className).toContain("prompter__row--disabled");
    view.rerender(<Prompter ctx={context({ view: "timeline" })} actions={actions} onClose={onClose} />);
    expect(goSettings().className).not.toContain("prompter__row--disabled");
    fireEvent.click(goSettings());
    expect(actions.calls).toEqual([["openSettings"]]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
