// @vitest-environment jsdom
import { promises as fs } from "node:fs";
import { join } from "node:path";
import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { parseEntry, serializeEntry, type Entry } from "../journal/entryFormat";
import { makeEntryMeta, type EntryMeta } from "../journal/journalIndex";
import { desktopHandle, type DirHandle } from "../host/storage";
import { StorageContext } from "../context/StorageContext";
import { nodeFileCommands } from "../host/testing/nodeFileService";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { patchEntry } from "../journal/patchEntry";
import { deleteReplays, listReplayFiles, readReplayFile, writeReplayFile } from "../journal/replayFiles";
import { parseReplayLines, RECORD_REPLAY_KEY } from "../journal/replayRecorder";
import { replayText } from "../journal/testing/replayText";
import { useReplayRecorder } from "./useReplayRecorder";

const LOCATION = { filename: "2024/2024-05-01_101500_ab12.md" };

let host: NodeHost;
let root: DirHandle;
const replaysFolder = () => join(host.root, "entries", "2024", "2024-05-01_101500_ab12", "replays");

beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
  localStorage.clear();
});
afterEach(async () => {
  await host.dispose();
  vi.restoreAllMocks();
});

function mountRecorder(initialText: string) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <StorageContext.Provider value={{ root, index: [], reloadIndex: async () => {}, updateIndex: async () => [] }}>{children}</StorageContext.Provider>
  );
  return renderHook(() => useReplayRecorder(LOCATION, initialText), { wrapper });
}

async function sessionFiles(): Promise<string[]> {
  return fs.readdir(replaysFolder()).catch(() => []);
}

async function onlySession() {
  const files = await sessionFiles();
  expect(files).toHaveLength(1);
  return parseReplayLines(await fs.readFile(join(replaysFolder(), files[0]), "utf8"));
}

describe("useReplayRecorder", () => {
  it("writes no file for a session without typing, even after Done", async () => {
    const { result, unmount } = mountRecorder("draft");
    await act(() => result.current.flush());
    await act(() => result.current.commit("done"));
    unmount();
    expect(await sessionFiles()).toEqual([]);
  });

  it("creates the file at the first save after a keystroke and rewrites it at Done", async () => {
    const { result, unmount } = mountRecorder("");
    const binding = result.current;
    binding.onInput("H", 0, 0, "insertText");
    binding.onInput("Hi", 1, 1, "insertText");
    await act(() => binding.flush());
    expect((await onlySession()).map((e) => e.type)).toEqual(["meta", "insert", "insert"]);

    binding.onCompositionStart(2, "Hi");
    binding.onInput("Hi k", 2, 2, "insertCompositionText");
    binding.onCompositionEnd("Hi \u304B");
    await act(() => binding.commit("done"));
    const lines = await onlySession();
    expect(lines.map((e) => e.type)).toEqual(["meta", "insert", "insert", "composition", "commit"]);
    expect(lines.at(-1)).toMatchObject({ type: "commit", reason: "done" });
    expect(replayText(lines)).toBe("Hi \u304B");
    unmount();
    expect((await onlySession()).filter((e) => e.type === "commit")).toHaveLength(1);
  });

  it("replays to the saved text when the host changed the body past the editor", async () => {
    const { result, unmount } = mountRecorder("one");
    const binding = result.current;
    binding.onInput("one two", 3, 3, "insertText");
    binding.resetPrevTo("ONE two");
    binding.onInput("ONE two!", 7, 7, "insertText");
    binding.resetPrevTo("ONE two! (reloaded)");
    await act(() => binding.flush());
    expect(replayText(await onlySession())).toBe("ONE two! (reloaded)");
    await act(() => binding.commit("done"));
    unmount();
  });

  it("commits with reason unmount when the editor goes away", async () => {
    const { result, unmount } = mountRecorder("");
    result.current.onInput("x", 0, 0, "insertText");
    unmount();
    await vi.waitFor(async () => expect((await onlySession()).at(-1)).toMatchObject({ reason: "unmount" }));
  });

  it("records nothing when recording was off at mount, even if switched on later", async () => {
    localStorage.setItem(RECORD_REPLAY_KEY, "off");
    const { result, unmount } = mountRecorder("");
    expect(result.current.enabled).toBe(false);
    localStorage.setItem(RECORD_REPLAY_KEY, "on");
    result.current.onInput("typed", 0, 0, "insertText");
    await act(() => result.current.flush());
    await act(() => result.current.commit("done"));
    unmount();
    expect(await sessionFiles()).toEqual([]);
  });

  it("logs a failed write and still runs the later writes", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const { result, unmount } = mountRecorder("");
    result.current.onInput("a", 0, 0, "insertText");
    host.override("plugin:fs|rename", async () => {
      throw "disk full";
    });
    await act(() => result.current.flush());
    expect(errors).toHaveBeenCalledWith("[replay] session write failed", "disk full");
    host.override("plugin:fs|rename", null);
    result.current.onInput("ab", 1, 1, "insertText");
    await act(() => result.current.flush());
    expect(replayText(await onlySession())).toBe("ab");
    await act(() => result.current.commit("done"));
    unmount();
  });
});

describe("replay files", () => {
  it("lists only .jsonl files in order, reads them, and deletes the folder", async () => {
    expect(await listReplayFiles(root, LOCATION)).toEqual([]);
    const meta = { type: "meta", t: 0, sessionId: "s", startedAt: "x", initialText: "" } as const;
    await writeReplayFile(root, LOCATION, "2024-05-02T10-00-00.000+00-00.jsonl", [meta]);
    await writeReplayFile(root, LOCATION, "2024-05-01T10-00-00.000+00-00.jsonl", [meta]);
    await writeReplayFile(root, LOCATION, "empty.jsonl", []);
    await fs.writeFile(join(replaysFolder(), "notes.txt"), "x");
    expect(await listReplayFiles(root, LOCATION)).toEqual([
      "2024-05-01T10-00-00.000+00-00.jsonl",
      "2024-05-02T10-00-00.000+00-00.jsonl",
    ]);
    expect(await readReplayFile(root, LOCATION, "2024-05-01T10-00-00.000+00-00.jsonl")).toEqual([meta]);
    await deleteReplays(root, LOCATION);
    expect(await sessionFiles()).toEqual([]);
    expect(await listReplayFiles(root, { filename: "no-year-folder.md" })).toEqual([]);
  });
});

describe("patchEntry", () => {
  const entry: Entry = {
    id: "e1",
    created: "2024-05-01T10:15:00.000+00:00",
    modified: "2024-05-01T10:15:00.000+00:00",
    source: "written",
    photos: [],
    extra: ["mood: calm"],
    body: "A first sentence. A second one.",
  };
  let meta: EntryMeta;
  let index: EntryMeta[];

  beforeEach(async () => {
    await fs.mkdir(join(host.root, "entries", "2024"), { recursive: true });
    await fs.writeFile(join(host.root, "entries", LOCATION.filename), serializeEntry(entry));
    meta = makeEntryMeta(entry, LOCATION.filename);
    index = [makeEntryMeta({ ...entry, id: "other" }, "2024/other.md"), meta];
  });

  it.each([
    ["null", () => null],
    ["the same body", (body: string) => body],
  ])("writes nothing for a change that gives %s", async (_name, change) => {
    expect(await patchEntry(root, index, meta, change)).toBeNull();
    expect(await fs.readdir(join(host.root))).toEqual(["entries"]);
  });

  it("writes the entry, the index and a three-line session", async () => {
    const result = await patchEntry(root, index, meta, (body) => body.replace("first", "==first=="));
    expect(result?.body).toBe("A ==first== sentence. A second one.");
    const saved = parseEntry(await fs.readFile(join(host.root, "entries", LOCATION.filename), "utf8"));
    expect(saved).toMatchObject({ id: "e1", created: entry.created, extra: ["mood: calm"], body: result?.body });
    expect(saved.modified).not.toBe(entry.modified);
    const written = JSON.parse(await fs.readFile(join(host.root, "meta", "index.json"), "utf8"));
    expect(written.metas.map((m: EntryMeta) => m.id)).toEqual(["other", "e1"]);
    expect(result?.index[1].highlights).toEqual(["first"]);

    const lines = await onlySession();
    expect(lines.map((e) => e.type)).toEqual(["meta", "replace", "commit"]);
    expect(lines[1]).toMatchObject({ pos: 0, length: entry.body.length, text: result?.body });
    expect(replayText(lines)).toBe(result?.body);
  });

  it("records an insert into an empty body and keeps the change when the replay write fails", async () => {
    await fs.writeFile(join(host.root, "entries", LOCATION.filename), serializeEntry({ ...entry, body: "" }));
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    host.override("plugin:fs|mkdir", async (request) => {
      if (String((request.args as { path: string }).path).endsWith("replays")) throw "no room for replays";
      return nodeFileCommands["plugin:fs|mkdir"](request);
    });
    const result = await patchEntry(root, index, meta, () => "New text");
    expect(result?.body).toBe("New text");
    expect(errors).toHaveBeenCalledWith("[replay] session write failed", "no room for replays");
    host.override("plugin:fs|mkdir", null);

    await fs.writeFile(join(host.root, "entries", LOCATION.filename), serializeEntry({ ...entry, body: "" }));
    await patchEntry(root, index, meta, () => "Again");
    const lines = await onlySession();
    expect(lines[1]).toEqual({ type: "insert", t: lines[1].t, pos: 0, text: "Again" });
  });

  it("writes no session when recording is off", async () => {
    localStorage.setItem(RECORD_REPLAY_KEY, "off");
    expect(await patchEntry(root, index, meta, () => "changed")).not.toBeNull();
    expect(await sessionFiles()).toEqual([]);
  });
});
