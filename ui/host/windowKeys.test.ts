// @vitest-environment jsdom
import { afterEach, expect, it, vi } from "vitest";
import { claimKeys } from "./windowKeys";

const stops: (() => void)[] = [];
afterEach(() => {
  stops.splice(0).forEach((stop) => stop());
  vi.restoreAllMocks();
});

function press(key: string): void {
  window.dispatchEvent(new KeyboardEvent("keydown", { key }));
}

it("offers a press to the first claims, then the others in the order they came, until one takes it", () => {
  const asked: string[] = [];
  const claim = (name: string, takes: string) => (event: KeyboardEvent) => {
    asked.push(`${name}:${event.key}`);
    return event.key === takes;
  };
  stops.push(claimKeys(claim("view", "Escape")), claimKeys(claim("later", "x")), claimKeys(claim("root", "k"), { first: true }));
  press("k");
  press("Escape");
  press("x");
  expect(asked).toEqual(["root:k", "root:Escape", "view:Escape", "root:x", "view:x", "later:x"]);
});

it("keeps one window listener for any number of claims, and none once the last goes", () => {
  const add = vi.spyOn(window, "addEventListener");
  const remove = vi.spyOn(window, "removeEventListener");
  const first = claimKeys(() => false);
  const second = claimKeys(() => false);
  expect(add.mock.calls.filter(([type]) => type === "keydown")).toHaveLength(1);
  first();
  first();
  expect(remove.mock.calls.filter(([type]) => type === "keydown")).toHaveLength(0);
  second();
  expect(remove.mock.calls.filter(([type]) => type === "keydown")).toHaveLength(1);
});

it("does not ask a claim that an earlier answer of the same press took away", () => {
  const later = vi.fn(() => true);
  let stopLater = () => {};
  stops.push(
    claimKeys(() => {
      stopLater();
      return false;
    }),
  );
  stopLater = claimKeys(later);
  press("Escape");
  expect(later).not.toHaveBeenCalled();
});

it("asks only the newest modal claim while one is held, and everyone again once it goes", () => {
  const asked: string[] = [];
  const claim = (name: string) => (event: KeyboardEvent) => {
    asked.push(`${name}:${event.key}`);
    return false;
  };
  stops.push(claimKeys(claim("root"), { first: true }), claimKeys(claim("view")));
  const dialog = claimKeys(claim("dialog"), { modal: true });
  const inner = claimKeys(claim("inner"), { modal: true });
  press("a");
  inner();
  press("b");
  dialog();
  press("c");
  expect(asked).toEqual(["inner:a", "dialog:b", "root:c", "view:c"]);
});
