// @vitest-environment jsdom
import { afterEach, expect, it, vi } from "vitest";
import { claimKeys, observeKeys } from "./windowKeys";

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

it("asks modal claims newest first before the focused field, then observers, the root and the views", () => {
  const asked: string[] = [];
  const claim = (name: string, takes: string) => (event: KeyboardEvent) => {
    asked.push(`${name}:${event.key}`);
    return event.key === takes;
  };
  const field = document.createElement("textarea");
  document.body.append(field);
  field.addEventListener("keydown", (event) => asked.push(`field:${event.key}`));
  const stopCard = claimKeys(claim("card", "Tab"), { level: "modal" });
  stops.push(
    stopCard,
    claimKeys(claim("view", "Escape")),
    observeKeys((event) => asked.push(`watch:${event.key}`)),
    claimKeys(claim("root", "k"), { level: "root" }),
    claimKeys(claim("doc", "Escape"), { level: "modal" }),
  );
  const press = (key: string) => {
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
    field.dispatchEvent(event);
    return event;
  };
  press("Escape");
  expect(asked.splice(0)).toEqual(["doc:Escape"]);
  press("Tab");
  expect(asked.splice(0)).toEqual(["doc:Tab", "card:Tab"]);
  press("k");
  expect(asked.splice(0)).toEqual(["doc:k", "card:k", "field:k", "watch:k", "root:k"]);
  stopCard();
  // A press no claim takes is still offered to every one, the observer first.
  expect(press("x").defaultPrevented).toBe(false);
  expect(asked.splice(0)).toEqual(["doc:x", "field:x", "watch:x", "root:x", "view:x"]);
  field.remove();
});

it("lets a field keep its keys from the root and the views, but not from a modal claim", () => {
  const modal = vi.fn(() => false);
  const view = vi.fn(() => false);
  const watch = vi.fn();
  stops.push(claimKeys(modal, { level: "modal" }), claimKeys(view), observeKeys(watch));
  const field = document.createElement("input");
  document.body.append(field);
  field.addEventListener("keydown", (event) => event.stopPropagation());
  field.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
  expect([modal.mock.calls.length, watch.mock.calls.length, view.mock.calls.length]).toEqual([1, 0, 0]);
  field.remove();
});

it("holds the listener of modal claims only while one is held", () => {
  const add = vi.spyOn(window, "addEventListener");
  const remove = vi.spyOn(window, "removeEventListener");
  const stopWatch = observeKeys(() => {});
  const stopModal = claimKeys(() => false, { level: "modal" });
  const capturing = (calls: unknown[][]) => calls.filter(([type, , capture]) => type === "keydown" && capture === true);
  expect([add.mock.calls.filter(([type]) => type === "keydown").length, capturing(add.mock.calls).length]).toEqual([2, 1]);
  stopModal();
  expect(capturing(remove.mock.calls)).toHaveLength(1);
  stopWatch();
  expect(remove.mock.calls.filter(([type]) => type === "keydown")).toHaveLength(2);
});
