// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toLocalIso } from "../journal/entryFormat";
import { Dateline } from "./Dateline";

const ISO = toLocalIso(new Date(2024, 2, 14, 9, 30, 5));

function Owner({ onCommit }: { onCommit: (iso: string) => void }) {
  const [editing, setEditing] = useState(false);
  return (
    <div onKeyDown={() => onCommit("owner saw a key")}>
      <Dateline
        iso={ISO}
        editing={editing}
        onStart={() => setEditing(true)}
        onClose={() => setEditing(false)}
        onCommit={onCommit}
        className="entry-view__date"
      />
    </div>
  );
}

function open() {
  const onCommit = vi.fn();
  const view = render(<Owner onCommit={onCommit} />);
  fireEvent.click(view.container.querySelector("time")!);
  const input = view.container.querySelector<HTMLInputElement>("input.dateline__input")!;
  const hint = () => view.container.querySelector(".dateline__hint")!.textContent;
  return { ...view, onCommit, input, hint };
}

afterEach(cleanup);

describe("Dateline", () => {
  it("shows the date as a button that opens the input", () => {
    const { container } = render(<Owner onCommit={vi.fn()} />);
    const line = container.querySelector("time")!;
    expect(line.className).toBe("entry-view__date dateline");
    expect(line.getAttribute("datetime")).toBe(ISO);
    expect(line.textContent).toContain("14 March 2024");
    fireEvent.keyDown(line, { key: " " });
    expect(container.querySelector(".dateline--editing")).not.toBeNull();
  });

  it("commits a parsed date on Enter and closes", () => {
    const { input, hint, onCommit, container } = open();
    expect(hint()).toBe("Write a date — “14 March 2019”, “last tuesday”, “yesterday 9pm”");
    fireEvent.change(input, { target: { value: "2019-03-14 10:30" } });
    expect(hint()).toContain("14 March 2019");
    expect(hint()).toMatch(/ — enter to set$/);
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onCommit).toHaveBeenCalledTimes(1);
    expect(onCommit).toHaveBeenCalledWith(toLocalIso(new Date(2019, 2, 14, 10, 30, 0)));
    expect(container.querySelector("input")).toBeNull();
  });

  it("Enter on unparseable text stays open; blank Enter, Escape and blur close without committing", () => {
    const { input, hint, onCommit, container } = open();
    fireEvent.change(input, { target: { value: "someday" } });
    expect(hint()).toBe("…");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(container.querySelector("input")).not.toBeNull();
    fireEvent.change(input, { target: { value: "  " } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(container.querySelector("input")).toBeNull();

    fireEvent.click(container.querySelector("time")!);
    fireEvent.keyDown(container.querySelector("input")!, { key: "Escape" });
    expect(container.querySelector("input")).toBeNull();

    fireEvent.click(container.querySelector("time")!);
    fireEvent.blur(container.querySelector("input")!);
    expect(container.querySelector("input")).toBeNull();
    expect(onCommit).not.toHaveBeenCalled();
  });

  it("starts empty each time and takes the focus two frames later", async () => {
    const { input, container } = open();
    fireEvent.change(input, { target: { value: "yesterday" } });
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.click(container.querySelector("time")!);
    const reopened = container.querySelector<HTMLInputElement>("input")!;
    expect(reopened.value).toBe("");
    expect(reopened.size).toBe(reopened.placeholder.length + 1);
    await act(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    expect(document.activeElement).toBe(reopened);
  });

  it("keeps every key event of the date field from the page's listeners", () => {
    const { input, onCommit } = open();
    const seen: string[] = [];
    const types = ["keydown", "keypress", "keyup", "input"];
    const listen = (target: EventTarget, where: string) => {
      const listener = (event: Event) => void seen.push(`${where} ${event.type}`);
      for (const type of types) target.addEventListener(type, listener);
      return () => types.forEach((type) => target.removeEventListener(type, listener));
    };
    const stops = [listen(window, "window"), listen(document, "document")];
    try {
      fireEvent.keyDown(input, { key: "a", code: "KeyA", charCode: 97 });
      fireEvent.keyPress(input, { key: "a", code: "KeyA", charCode: 97 });
      fireEvent.input(input, { target: { value: "a" } });
      fireEvent.keyUp(input, { key: "a", code: "KeyA" });
      fireEvent.keyPress(input, { key: "Unidentified", charCode: 0 });
    } finally {
      stops.forEach((stop) => stop());
    }
    expect(seen).toEqual([]);
    expect(onCommit).not.toHaveBeenCalled();
    expect(input.value).toBe("a");
  });
});
