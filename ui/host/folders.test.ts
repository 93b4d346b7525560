import { promises as fs } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  clearCaptureFolder,
  loadCaptureFolder,
  loadRootFolder,
  pickFolder,
  saveCaptureFolder,
  saveRootFolder,
  SETTINGS_STORE_FILE,
} from "./folders";
import { desktopHandle } from "./storage";
import { installNodeHost } from "./testing/nodeHost";
import type { NodeHost } from "./testing/nodeHost";

let host: NodeHost;
beforeEach(async () => {
  host = await installNodeHost();
});
afterEach(async () => {
  await host.dispose();
});

async function seedSettings(content: string) {
  await fs.mkdir(host.configDir, { recursive: true });
  await fs.writeFile(join(host.configDir, SETTINGS_STORE_FILE), content);
}

describe("the journal and capture folders in the settings store", () => {
  it("a saved journal folder loads back with exactly its path and is in the file at once", async () => {
    await saveRootFolder(desktopHandle("/home/ana/My Journal"));
    expect(await loadRootFolder()).toEqual(desktopHandle("/home/ana/My Journal"));
    const saved = JSON.parse(await fs.readFile(join(host.configDir, SETTINGS_STORE_FILE), "utf8"));
    expect(saved).toEqual({ rootPath: "/home/ana/My Journal" });
  });

  it.each([
    ["no settings file", null],
    ["a damaged file", "{not json"],
    ["no rootPath", '{"other": 1}'],
    ["an empty rootPath", '{"rootPath": ""}'],
    ["a rootPath that is not text", '{"rootPath": 42}'],
  ])("%s reads as no folder", async (_title, content) => {
    if (content !== null) await seedSettings(content);
    expect(await loadRootFolder()).toBeNull();
  });

  it("clearing the capture folder removes it from the file and keeps the rest", async () => {
    await seedSettings('{"unknown": [1, 2]}');
    await saveRootFolder(desktopHandle("/j"));
    await saveCaptureFolder(desktopHandle("/capture"));
    expect(await loadCaptureFolder()).toEqual(desktopHandle("/capture"));
    await clearCaptureFolder();
    expect(await loadCaptureFolder()).toBeNull();
    const saved = JSON.parse(await fs.readFile(join(host.configDir, SETTINGS_STORE_FILE), "utf8"));
    expect(saved).toEqual({ unknown: [1, 2], rootPath: "/j" });
  });
});

describe("pickFolder", () => {
  it("asks for one folder and turns the answer into a handle", async () => {
    host.answerDialog("/home/ana/Journal");
    expect(await pickFolder()).toEqual(desktopHandle("/home/ana/Journal"));
    expect(host.calls.at(-1)).toEqual({
      command: "plugin:dialog|open",
      args: { options: { directory: true, multiple: false } },
    });
  });

  it("a cancelled dialog gives null; a failing one rejects with the host's text", async () => {
    host.answerDialog(null);
    expect(await pickFolder()).toBeNull();
    host.override("plugin:dialog|open", async () => {
      throw "no display";
    });
    await expect(pickFolder()).rejects.toBe("no display");
  });
});
