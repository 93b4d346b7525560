// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { rootFolderAtStart } from "./folders";

afterEach(() => {
  document.getElementById("shell-start-data")?.remove();
});

function serveWith(text: string) {
  const block = document.createElement("script");
  block.type = "application/json";
  block.id = "shell-start-data";
  block.textContent = text;
  document.head.append(block);
}

describe("the journal folder the page was served with", () => {
  it.each([
    ["a stored folder", `{"rootPath":"/home/ada/Journal \\u003c/script\\u003e"}`, "/home/ada/Journal </script>"],
    ["no folder stored", `{"rootPath":null}`, null],
    ["an empty path, which is no folder", `{"rootPath":""}`, null],
    ["a value that is not a path", `{"rootPath":42}`, null],
  ])("%s", (_case, text, expected) => {
    serveWith(text);
    const folder = rootFolderAtStart();
    expect(folder === null ? null : folder?.dir.path).toBe(expected);
  });

  it.each([
    ["no start data in the page", null],
    ["start data without the key", `{"capturePath":"/x"}`],
    ["damaged start data", `{"rootPath":`],
    ["start data that is not an object", `"/home/ada"`],
  ])("leaves the question to the settings store with %s", (_case, text) => {
    if (text !== null) serveWith(text);
    expect(rootFolderAtStart()).toBeUndefined();
  });
});
