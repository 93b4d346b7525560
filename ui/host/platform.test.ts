import { expect, it } from "vitest";
import { chordPrefix, hasModKey } from "./platform";

it.each([
  [{ ctrlKey: true, metaKey: false }, true],
  [{ ctrlKey: true, metaKey: true }, false],
  [{ ctrlKey: false, metaKey: true }, false],
  [{ ctrlKey: false, metaKey: false }, false],
])("hasModKey(%j) is %s", (event, expected) => {
  expect(hasModKey(event)).toBe(expected);
  expect(chordPrefix()).toBe("ctrl+");
});
