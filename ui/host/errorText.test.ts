import { describe, expect, it } from "vitest";
import { errorText } from "./errorText";

describe("a failure as text", () => {
  const empty = new Error("");
  it.each([
    ["the host's text", "disk full", undefined, "disk full"],
    ["an Error's message", new Error("denied"), undefined, "denied"],
    ["anything else thrown, as text", 42, undefined, "42"],
    ["an empty text, without a fallback", "", undefined, ""],
    ["an empty text, with one", "", "Save failed", "Save failed"],
    ["an Error without a message, with one", empty, "unknown error", "unknown error"],
    ["something that is neither, with one", { code: 5 }, "unknown error", "unknown error"],
    ["a text of its own over the fallback", new Error("gone"), "unknown error", "gone"],
  ])("%s", (_case, error, fallback, expected) => {
    expect(errorText(error, fallback)).toBe(expected);
  });
});
