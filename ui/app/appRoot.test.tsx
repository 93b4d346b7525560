// @vitest-environment jsdom
// How the App root holds its state: folder switches that overlap, what a keystroke re-renders,
// and callbacks that stay the same while nothing they read changed.
import { act, cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { promises as fs } from "node:fs";
import { dirname, join } from "node:path";
import { StrictMode } from "react";
import { afterEach, beforeAll, beforeEach, expect, it, vi } from "vitest";
import { saveRootFolder } from "../host/folders";
import { desktopHandle, type DirHandle } from "../host/storage";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { nodeFileCommands } from "../host/testing/nodeFileService";
import { readIndex } from "../journal/journalIndex";
import * as draftState from "../journal/draftState";
import { App } from "./App";

// Every render of the App root draws the caret overlay again: counting its renders counts the root's.
const rootRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock("../editor/CaretDebugOverlay", () => ({
  CaretDebugOverlay: () => {
    rootRenders.count += 1;
    return null;
  },
}));
vi.mock("../journal/draftState", async (importActual) => {
  const actual = await importActual<typeof import("../journal/draftState")>();
  return { ...actual, freshDraftState: vi.fn(actual.freshDraftState) };
});

let host: NodeHost;
let root: DirHandle;

beforeAll(() => {
  const empty = () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0, x: 0, y: 0 }) as DOMRect;
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = empty;
  URL.createObjectURL = () => "blob:thumb";
  URL.revokeObjectURL = () => {};
  // Reflect's ambient canvas draws nothing in jsdom.
  HTMLCanvasElement.prototype.getContext = (() => null) as typeof HTMLCanvasElement.prototype.getContext;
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
  window.localStorage.setItem("nimbrel:record-replay", "off");
  window.localStorage.setItem("nimbrel:onboarded-replay", "1");
  window.history.replaceState(null, "");
});
afterEach(async () => {
  cleanup();
  await host.dispose();
});

function ctrl(key: string) {
  fireEvent.keyDown(window, { key, ctrlKey: true });
}

async function otherJournal(name: string): Promise<string> {
  const path = join(dirname(host.root), name);
  await fs.mkdir(path);
  return path;
}

function mentions(args: unknown, text: string): boolean {
  return JSON.stringify(args ?? null).includes(text);
}

it("installs the folder chosen last when two are chosen back to back, the first opening slowly", async () => {
  await saveRootFolder(root);
  const slow = await otherJournal("Slow Journal");
  const quick = await otherJournal("Quick Journal");
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".write-view")).not.toBeNull());
  ctrl(",");
  await view.findByText("Change folder…");

  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  host.override("plugin:fs|read_dir", async (request) => {
    if (mentions(request.args, "Slow Journal")) await held;
    return nodeFileCommands["plugin:fs|read_dir"](request);
  });
  host.answerDialog(slow);
  fireEvent.click(view.getByText("Change folder…"));
  await waitFor(() => expect(host.calls.some((call) => mentions(call.args, "Slow Journal"))).toBe(true));
  host.answerDialog(quick);
  fireEvent.click(view.getByText("Change folder…"));
  await waitFor(() => expect(view.container.textContent).toContain("Quick Journal"));

  release();
  await new Promise((resolve) => setTimeout(resolve, 500));
  expect(view.container.textContent).toContain("Quick Journal");
  expect(view.container.textContent).not.toContain("Slow Journal");
  // What is written next goes to the folder shown.
  fireEvent.keyDown(window, { key: "Escape" });
  await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
  fireEvent.change(view.container.querySelector(".write-view textarea")!, { target: { value: "written after the switch" } });
  await waitFor(async () => expect((await readIndex(desktopHandle(quick))).length).toBe(1));
  expect(await readIndex(desktopHandle(slow))).toEqual([]);
}, 60_000);

it("begins one fresh draft for a folder switch, also under strict mode", async () => {
  await saveRootFolder(root);
  const other = await otherJournal("Other Journal");
  const view = render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  await waitFor(() => expect(view.container.querySelector(".write-view")).not.toBeNull());
  ctrl(",");
  await view.findByText("Change folder…");
  const fresh = vi.mocked(draftState.freshDraftState);
  fresh.mockClear();
  host.answerDialog(other);
  fireEvent.click(view.getByText("Change folder…"));
  await waitFor(() => expect(view.container.textContent).toContain("Other Journal"));
  await new Promise((resolve) => setTimeout(resolve, 300));
  expect(fresh).toHaveBeenCalledTimes(1);
});

it("re-renders the Write view, not the App root, on every keystroke", async () => {
  await saveRootFolder(root);
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
  const area = view.container.querySelector<HTMLTextAreaElement>(".write-view textarea")!;
  const before = rootRenders.count;
  for (const text of ["O", "On", "One"]) fireEvent.change(area, { target: { value: text } });
  expect(area.value).toBe("One");
  expect(rootRenders.count).toBe(before);
  // What was typed is still the draft the root finishes.
  fireEvent.keyDown(window, { key: "e", ctrlKey: true });
  await waitFor(() => expect(view.container.querySelector(".entry-view")).not.toBeNull());
});

it("lists the replay folders of Reflect's lines once, not again at every render of the root", async () => {
  await saveRootFolder(root);
  const view = render(<App />);
  await waitFor(() => expect(view.container.querySelector(".write-view textarea")).not.toBeNull());
  fireEvent.change(view.container.querySelector(".write-view textarea")!, {
    target: { value: "I walked along the river for an hour and I felt calmer than I have in weeks." },
  });
  await waitFor(async () => expect((await readIndex(root)).length).toBe(1), { timeout: 10_000 });
  ctrl("1");
  await waitFor(() => expect(view.container.querySelector(".reflection__period")).not.toBeNull());
  const replayLookups = () => host.calls.filter((call) => mentions(call.args, "replays")).length;
  await waitFor(() => expect(replayLookups()).toBeGreaterThan(0));
  await new Promise((resolve) => setTimeout(resolve, 300));
  const settled = replayLookups();
  // The palette opening and closing renders the root again; nothing Reflect shows changes.
  act(() => ctrl("k"));
  await waitFor(() => expect(document.querySelector(".prompter")).not.toBeNull());
  act(() => ctrl("k"));
  await new Promise((resolve) => setTimeout(resolve, 300));
  expect(replayLookups()).toBe(settled);
}, 60_000);
