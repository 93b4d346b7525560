// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { promises as fs } from "node:fs";
import { dirname, join } from "node:path";
import { afterEach, beforeAll, beforeEach, expect, it, vi } from "vitest";
import { saveRootFolder } from "../host/folders";
import { desktopHandle, type DirHandle } from "../host/storage";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { claimKeys, observeKeys } from "../host/windowKeys";
import { putFile } from "../host/testing/diskFiles";
import { serializeEntry } from "../journal/entryFormat";
import { readIndex } from "../journal/journalIndex";
import { ADOPTED_QUIETLY_UP_TO, unlistedEntryRecords } from "./adoptUnlistedEntries";
import { App } from "./App";

let host: NodeHost;
let root: DirHandle;

beforeAll(() => {
  const empty = () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0, x: 0, y: 0 }) as DOMRect;
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = empty;
  URL.createObjectURL = () => "blob:thumb";
  URL.revokeObjectURL = () => {};
  // The Timeline pages its cards in as they scroll into view; jsdom lays nothing out.
  globalThis.IntersectionObserver = class {
    observe() {}
    unobserve() {}
    disconnect() {}
    takeRecords() {
      return [];
    }
  } as unknown as typeof IntersectionObserver;
});
beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
  window.localStorage.clear();
  // Replays stay out of these folders so the file checks see entry files only.
  window.localStorage.setItem("nimbrel:record-replay", "off");
  window.history.replaceState(null, "");
});
afterEach(async () => {
  cleanup();
  await host.dispose();
});

function put(relative: string, text: string | Uint8Array): Promise<string> {
  return putFile(join(host.root, relative), text);
}

const entryText = (id: string, created: string, body: string) =>
  serializeEntry({ id, created, modified: created, source: "written", photos: [], body });

function ctrl(key: string) {
  fireEvent.keyDown(window, { key, ctrlKey: true });
}

it("shows the loading screen, then the folder screen on a first start", async () => {
  const view = render(<App />);
  expect(view.container.querySelector(".app-loading__logo")?.textContent).toBe("N");
  await waitFor(() => expect(view.container.querySelector(".folder-setup")).not.toBeNull());
  expect(view.queryByText("Try again")).toBeNull();
});

it("waits on a damaged index without touching its bytes, and opens once it is repaired", async () => {
  await saveRootFolder(root);
  const damaged = '{"version":2,"metas":[{"id":"a"'; // cut off mid-write by a sync
  const indexPath = await put("meta/index.json", damaged);
  await put("entries/2024/2024-03-01_090000_abcd.md", entryText("a-1", "2024-03-01T09:00:00.000+00:00", "Kept."));

  const view = render(<App />);
  await waitFor(() => expect(view.getByText("Try again")).toBeTruthy());
  expect(view.container.textContent).toContain("Your journal's index couldn't be read just now.");
  // The fill and the adoption never run in this phase.
  await new Promise((resolve) => setTimeout(resolve, 1800));
  expect(await fs.readFile(indexPath, "utf8")).toBe(damaged);

  await fs.writeFile(indexPath, JSON.stringify({ version: 2, metas: [] }));
  fireEvent.click(view.getByText("Try again"));
  await waitFor(() => expect(view.container.querySelector(".app")).not.toBeNull());
});

it("lists at start-up an entry file no index record names, reading only it and leaving it as it is", async () => {
  await saveRootFolder(root);
  const listedText = entryText("listed-1", "2024-03-01T09:00:00.000+00:00", "Listed.");
  await put("entries/2024/2024-03-01_090000_aaaa.md", listedText);
  const listed = {
    id: "listed-1",
    filename: "2024/2024-03-01_090000_aaaa.md",
    created: "2024-03-01T09:00:00.000+00:00",
    modified: "2024-03-01T09:00:00.000+00:00",
    source: "written",
    preview: "Listed.",
    hasPhotos: false,
    highlights: [],
  };
  await put("meta/index.json", JSON.stringify({ version: 2, metas: [listed] }));
  const orphan = entryText("orphan-1", "2024-03-02T10:00:00.000+00:00", "Written, then killed before the index.");
  const orphanPath = await put("entries/2024/2024-03-02_100000_bbbb.md", orphan);
  const bare = await put("entries/2023/2023-05-06_070809_cccc.md", "No front matter at all.");
  const bareBytes = await fs.readFile(bare, "utf8");

  render(<App />);
  await waitFor(async () => expect((await readIndex(root)).length).toBe(3));
  const index = await readIndex(root);
  expect(index[0]).toEqual(listed);
  const byFile = new Map(index.map((meta) => [meta.filename, meta]));
  expect(byFile.get("2024/2024-03-02_100000_bbbb.md")?.id).toBe("orphan-1");
  expect(byFile.get("2023/2023-05-06_070809_cccc.md")?.created).toMatch(/^2023-05-06T07:08:09/);
  expect(await fs.readFile(orphanPath, "utf8")).toBe(orphan);
  expect(await fs.readFile(bare, "utf8")).toBe(bareBytes);

  // The listing alone tells which files to read: the listed one is never opened for it.
  cleanup();
  host.calls.length = 0;
  expect(await unlistedEntryRecords(root, index)).toEqual([]);
  expect(host.calls.some((call) => call.command.includes("read_text_file") || call.command.includes("read_file"))).toBe(false);
});

it("shows a folder of many files without an index first, then indexes them after, once, telling the count", async () => {
  await saveRootFolder(root);
  const total = ADOPTED_QUIETLY_UP_TO + 30;
  for (let i = 0; i < total; i++) {
    const day = String(1 + (i % 28)).padStart(2, "0");
    const name = `2023-02-${day}_09${String(Math.floor(i / 28)).padStart(2, "0")}00_abcd.md`;
    // Every third file was written by another program: no front matter at all.
    await put(`entries/2023/${name}`, i % 3 === 0 ? `Outside note ${i}.` : entryText(`adopt-${i}`, `2023-02-${day}T09:00:00.000+00:00`, `Note ${i}.`));
  }
  // What the adoption has always listed for such a folder, read before the App touches it.
  const expected = await unlistedEntryRecords(root, []);
  const reads = () => host.calls.filter((call) => call.command.includes("read_text_file")).length;

  host.calls.length = 0;
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".write-view")).not.toBeNull());
  // The first view stands before the entry files are read; their count is on screen meanwhile.
  expect(reads()).toBeLessThan(total);
  await waitFor(() => expect(view.container.querySelector(".app__indexing")?.textContent).toMatch(/^Indexing \d+ of 80 entries…$/));
  await waitFor(async () => expect((await readIndex(root)).length).toBe(total));
  await waitFor(() => expect(view.container.querySelector(".app__indexing")).toBeNull());
  const ids = (list: { id: string }[]) => new Set(list.map((meta) => meta.id));
  const index = await readIndex(root);
  // A file without front matter gets a fresh id and the present as its time on every read;
  // everything else is as the adoption has always listed it.
  const withoutIds = (list: typeof index) => list.map(({ id: _id, modified: _modified, ...rest }) => rest);
  expect(withoutIds(index)).toEqual(withoutIds(expected));
  expect(ids(index).size).toBe(total);

  // Done once: a second start reads no entry file for it.
  cleanup();
  host.calls.length = 0;
  const again = render(<App />);
  await waitFor(() => expect(again.container.querySelector(".write-view")).not.toBeNull());
  await new Promise((resolve) => setTimeout(resolve, 500));
  expect(again.container.querySelector(".app__indexing")).toBeNull();
  expect((await readIndex(root)).map((meta) => meta.id)).toEqual(index.map((meta) => meta.id));
  // Nor, finding nothing unlisted, does it write the index.
  expect(host.calls.filter((call) => call.command.includes("write") && JSON.stringify(call.args).includes("index.json"))).toEqual([]);
});

it("mirrors views into history, steps back without pushing, and routes chords and menu ids through one dispatch", async () => {
  await saveRootFolder(root);
  const pushes = vi.spyOn(window.history, "pushState");
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".write-view")).not.toBeNull());
  expect(pushes.mock.calls.map((call) => call[0])).toEqual([{ view: "write" }]);

  ctrl("2");
  await waitFor(() => expect(view.container.querySelector(".timeline-view")).not.toBeNull());
  ctrl("2"); // unavailable on the Timeline: nothing happens
  expect(pushes.mock.calls.map((call) => call[0])).toEqual([{ view: "write" }, { view: "timeline" }]);

  // A step back in history shows the Write view and records nothing new.
  act(() => window.dispatchEvent(new PopStateEvent("popstate", { state: { view: "write" } })));
  await waitFor(() => expect(view.container.querySelector(".write-view")).not.toBeNull());
  expect(pushes).toHaveBeenCalledTimes(2);
  // A step onto the view already shown leaves no mark: the next change is recorded.
  act(() => window.dispatchEvent(new PopStateEvent("popstate", { state: { view: "write" } })));
  act(() => host.emit("nimbrel:menu", "go-timeline"));
  await waitFor(() => expect(view.container.querySelector(".timeline-view")).not.toBeNull());
  expect(pushes).toHaveBeenCalledTimes(3);

  act(() => host.emit("nimbrel:menu", "not-a-menu-id"));
  ctrl(",");
  await waitFor(() => expect(view.container.querySelector(".settings-view")).not.toBeNull());
  // Back from Settings returns to the view it was opened from.
  fireEvent.keyDown(window, { key: "Escape" });
  await waitFor(() => expect(view.container.querySelector(".timeline-view")).not.toBeNull());
  pushes.mockRestore();
});

it("finishes a written draft into the Entry view, an empty one into the Timeline, and starts anew with Ctrl+N", async () => {
  await saveRootFolder(root);
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
  const first = view.container.querySelector<HTMLTextAreaElement>(".write-view textarea")!;
  fireEvent.change(first, { target: { value: "A day worth keeping." } });
  fireEvent.keyDown(window, { key: "e", ctrlKey: true });
  // The Entry view reads the saved file before its status shows.
  await waitFor(() => expect(view.getByRole("status").textContent).toBe("Reading"));
  const index = await readIndex(root);
  expect(index.map((meta) => meta.preview)).toEqual(["A day worth keeping."]);

  ctrl("n");
  await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
  expect(view.container.querySelector<HTMLTextAreaElement>(".write-view textarea")!.value).toBe("");
  fireEvent.keyDown(window, { key: "e", ctrlKey: true });
  await waitFor(() => expect(view.container.querySelector(".timeline-view")).not.toBeNull());
  expect((await readIndex(root)).length).toBe(1);
});

it("lets the pen button start an entry and Escape on the Timeline return to a draft that has text", async () => {
  await saveRootFolder(root);
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
  ctrl("2");
  await waitFor(() => expect(view.container.querySelector(".timeline-view")).not.toBeNull());
  fireEvent.keyDown(window, { key: "Escape" }); // the draft is empty: nothing
  expect(view.container.querySelector(".timeline-view")).not.toBeNull();

  fireEvent.click(view.getByRole("button", { name: "New entry" }));
  await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
  fireEvent.change(view.container.querySelector(".write-view textarea")!, { target: { value: "half a thought" } });
  ctrl("2");
  await waitFor(() => expect(view.container.querySelector(".timeline-view")).not.toBeNull());
  fireEvent.keyDown(document.body, { key: "Escape" });
  await waitFor(() =>
    expect(view.container.querySelector<HTMLTextAreaElement>(".write-view textarea")?.value).toBe("half a thought"),
  );
});

it("starts a fresh draft in a newly chosen journal; the old draft is saved in its own", async () => {
  await saveRootFolder(root);
  const other = join(dirname(host.root), "Other Journal");
  await fs.mkdir(other);
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
  fireEvent.change(view.container.querySelector(".write-view textarea")!, { target: { value: "begun in the first journal" } });

  // Leaving at once still saves the draft where it was begun.
  ctrl(",");
  await waitFor(async () => expect((await readIndex(root)).map((meta) => meta.preview)).toEqual(["begun in the first journal"]));
  host.answerDialog(other);
  fireEvent.click(await view.findByText("Change folder…"));
  await waitFor(async () => expect(await fs.stat(join(other, "inbox")).then(() => true, () => false)).toBe(true));
  // A first connection asks about replays, and the card takes every key until it is answered.
  fireEvent.click(await view.findByText("No, don't record"));
  fireEvent.keyDown(window, { key: "Escape" });
  await waitFor(() => expect(view.container.querySelector<HTMLTextAreaElement>(".write-view textarea")?.value).toBe(""));
  fireEvent.change(view.container.querySelector(".write-view textarea")!, { target: { value: "new journal, new page" } });
  await waitFor(async () => expect((await readIndex(desktopHandle(other))).map((meta) => meta.preview)).toEqual(["new journal, new page"]), {
    timeout: 10_000,
  });
  expect((await readIndex(root)).length).toBe(1);
});

it("does not switch to Reflect when the user moved on while it was being built", async () => {
  await saveRootFolder(root);
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
  fireEvent.change(view.container.querySelector(".write-view textarea")!, {
    target: { value: "I walked along the river for an hour and I felt calmer than I have in weeks." },
  });
  await waitFor(async () => expect((await readIndex(root)).length).toBe(1), { timeout: 10_000 });

  // Reading the entry for the reflection is slow this time.
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  const { nodeFileCommands } = await import("../host/testing/nodeFileService");
  for (const command of ["plugin:fs|read_text_file", "plugin:fs|read_file"]) {
    host.override(command, async (request) => {
      await held;
      return nodeFileCommands[command](request);
    });
  }
  ctrl("1");
  ctrl("2");
  await waitFor(() => expect(view.container.querySelector(".timeline-view")).not.toBeNull());
  release();
  await new Promise((resolve) => setTimeout(resolve, 300));
  expect(view.container.querySelector(".timeline-view")).not.toBeNull();
  expect(view.container.querySelector(".reflection__period")).toBeNull();
});

it("brings the Timeline back from an entry as the entry left it: one deleted there is gone from its cards", async () => {
  await saveRootFolder(root);
  await put("entries/2024/2024-03-01_090000_aaaa.md", entryText("kept-1", "2024-03-01T09:00:00.000+00:00", "The one that stays."));
  await put("entries/2024/2024-03-02_090000_bbbb.md", entryText("gone-1", "2024-03-02T09:00:00.000+00:00", "The one to delete."));
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".app__main > *")).not.toBeNull());
  ctrl("2");
  const previews = () => [...view.container.querySelectorAll(".timeline-view .entry-card__preview")].map((preview) => preview.textContent);
  await waitFor(() => expect(previews()).toEqual(["The one to delete.", "The one that stays."]));

  fireEvent.click(view.getByText("The one to delete."));
  await waitFor(() => expect(view.container.querySelector(".entry-view__content")?.textContent).toContain("The one to delete."));
  fireEvent.click(view.getByRole("button", { name: "More actions" }));
  fireEvent.click(view.getByRole("menuitem", { name: "Delete entry" }));
  fireEvent.click(view.container.querySelector(".entry-view__delete-btn--danger")!);
  await waitFor(() => expect(view.container.querySelector(".entry-view")).toBeNull());
  await waitFor(() => expect(previews()).toEqual(["The one that stays."]));
  expect((await readIndex(root)).map((meta) => meta.id)).toEqual(["kept-1"]);
});

it("hears keys through the key registry alone, on every screen and under every layer", async () => {
  const onWindow = vi.spyOn(window, "addEventListener");
  const onDocument = vi.spyOn(document, "addEventListener");
  const keydownListeners = () =>
    [...onWindow.mock.calls, ...onDocument.mock.calls].filter(([type]) => type === "keydown").map(([, listener]) => listener);
  // The registry's own listeners, for every level it has.
  [claimKeys(() => false, { level: "modal" }), observeKeys(() => {})].forEach((stop) => stop());
  const registry = new Set(keydownListeners());
  expect(registry.size).toBe(2);
  onWindow.mockClear();
  onDocument.mockClear();

  try {
    await saveRootFolder(root);
    const view = render(<App />);
    await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
    fireEvent.change(view.container.querySelector(".write-view textarea")!, { target: { value: "Heard once." } });
    act(() => host.emit("nimbrel:menu", "help-guide"));
    await waitFor(() => expect(document.querySelector(".doc-overlay")).not.toBeNull());
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() => expect(document.querySelector(".doc-overlay")).toBeNull());
    expect(view.container.querySelector(".write-view")).not.toBeNull();
    ctrl("k");
    await waitFor(() => expect(document.querySelector(".prompter")).not.toBeNull());
    fireEvent.keyDown(document.querySelector(".prompter input")!, { key: "Escape" });
    await waitFor(() => expect(document.querySelector(".prompter")).toBeNull());
    ctrl("e");
    await waitFor(() => expect(view.container.querySelector(".entry-view__content")).not.toBeNull());
    ctrl("e");
    await waitFor(() => expect(view.container.querySelector(".entry-view textarea")).not.toBeNull());
    ctrl(",");
    await waitFor(() => expect(view.container.querySelector(".settings-view")).not.toBeNull());
    ctrl("2");
    await waitFor(() => expect(view.container.querySelector(".timeline-view")).not.toBeNull());

    const added = keydownListeners();
    expect(added.length).toBeGreaterThan(0);
    expect(added.filter((listener) => !registry.has(listener))).toEqual([]);
  } finally {
    onWindow.mockRestore();
    onDocument.mockRestore();
  }
});
