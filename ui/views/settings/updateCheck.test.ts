import { readFileSync } from "node:fs";
import { describe, expect, it, vi } from "vitest";
import { APP_VERSION, checkForUpdates, compareVersions, parseUpdateInfo, type UpdateCheckResult } from "./updateCheck";

describe("compareVersions", () => {
  it.each([
    ["1.0.10", "1.0.9", 1],
    ["1.0.9", "1.0.10", -1],
    ["1.0.10", "1.0.10.0", 0],
    ["1.0.10.1", "1.0.10", 1],
    ["2", "1.99.99", 1],
    ["1.0.11-beta", "1.0.10", 1],
    ["1.0.10-beta", "1.0.10", 0],
    ["1.x.3", "1.0.3", 0],
    ["1..2", "1.0.2", 0],
    ["10.0", "9.0", 1],
  ])("%s against %s is %i", (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });
});

describe("parseUpdateInfo", () => {
  const url = "https://nimbrel.app/download";
  it.each<[string, unknown, ReturnType<typeof parseUpdateInfo>]>([
    ["a plain feed", { version: "1.0.11", url }, { version: "1.0.11", url }],
    ["text notes kept, other members ignored", { version: "2", url, notes: "n", size: 3 }, { version: "2", url, notes: "n" }],
    ["notes that are not text dropped", { version: "1.0.11-beta", url, notes: 4 }, { version: "1.0.11-beta", url }],
    ["null", null, undefined],
    ["an array", [{ version: "1.0.11", url }], undefined],
    ["a text", "1.0.11", undefined],
    ["a version starting with a letter", { version: "v1.0.11", url }, undefined],
    ["a version that is a number", { version: 2, url }, undefined],
    ["an http address", { version: "1.0.11", url: "http://nimbrel.app/download" }, undefined],
    ["no address", { version: "1.0.11" }, undefined],
  ])("%s", (_title, value, expected) => {
    expect(parseUpdateInfo(value)).toEqual(expected);
  });
});

describe("checkForUpdates", () => {
  const feedUrl = "https://feed.test/nimbrel/latest.json";

  function answering(body: string, status = 200) {
    return vi.fn(async () => new Response(body, { status, headers: { "Content-Type": "application/json" } }));
  }

  it("asks the feed once, bypassing every cache", async () => {
    const fetch = answering(JSON.stringify({ version: APP_VERSION, url: "https://nimbrel.app/" }));
    await checkForUpdates(APP_VERSION, { feedUrl, fetch });
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch).toHaveBeenCalledWith(feedUrl, { method: "GET", cache: "no-store" });
  });

  const download = "https://nimbrel.app/download";
  it.each<[string, ReturnType<typeof answering> | (() => Promise<Response>), UpdateCheckResult]>([
    ["a newer version", answering(JSON.stringify({ version: "1.0.11", url: download, notes: "Fixes" })), { state: "update", version: "1.0.11", url: download, notes: "Fixes" }],
    ["a fourth part", answering(JSON.stringify({ version: "1.0.10.1", url: download })), { state: "update", version: "1.0.10.1", url: download }],
    ["the same version", answering(JSON.stringify({ version: "1.0.10", url: download })), { state: "current" }],
    ["the same version padded", answering(JSON.stringify({ version: "1.0.10.0", url: download })), { state: "current" }],
    ["an older version", answering(JSON.stringify({ version: "1.0.9", url: download })), { state: "current" }],
    ["status 404", answering("not here", 404), { state: "error", message: "Server responded 404" }],
    ["status 503", answering("{}", 503), { state: "error", message: "Server responded 503" }],
    ["an http address", answering(JSON.stringify({ version: "1.0.11", url: "http://nimbrel.app/" })), { state: "error", message: "Malformed update information" }],
    ["JSON that is no feed", answering("[]"), { state: "error", message: "Malformed update information" }],
    ["HTML instead of JSON", answering("<html><body>Hi</body></html>"), { state: "error", message: "Could not reach the update server" }],
    ["no network", async () => { throw new TypeError("Load failed"); }, { state: "error", message: "Could not reach the update server" }],
  ])("%s", async (_title, fetch, expected) => {
    expect(await checkForUpdates("1.0.10", { feedUrl, fetch: fetch as typeof globalThis.fetch })).toEqual(expected);
  });

  it("a build without a feed reports the server unreachable without sending anything", async () => {
    const fetch = answering("{}");
    expect(await checkForUpdates("1.0.10", { feedUrl: "", fetch })).toEqual({
      state: "error",
      message: "Could not reach the update server",
    });
    expect(fetch).not.toHaveBeenCalled();
  });
});

it("the version reported is the program's own", () => {
  // The version is set once, in CMake; the host's About item and this section both show it.
  const cmake = readFileSync(new URL("../../../CMakeLists.txt", import.meta.url), "utf8");
  expect(/project\(nimbrel VERSION (\S+)/.exec(cmake)?.[1]).toBe(APP_VERSION);
});
