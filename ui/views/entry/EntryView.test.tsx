// @vitest-environment jsdom
import { promises as fs } from "node:fs";
import { join } from "node:path";
import { act, cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { useMemo, useState } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { StorageContext } from "../../context/StorageContext";
import { desktopHandle, type DirHandle } from "../../host/storage";
import { installNodeHost, type NodeHost } from "../../host/testing/nodeHost";
import { fileExists, putFile } from "../../host/testing/diskFiles";
import { createIndexWriter } from "../../journal/indexWriter";
import { readIndex, writeIndex, type EntryMeta } from "../../journal/journalIndex";
import { EntryView } from "./EntryView";

let host: NodeHost;
let root: DirHandle;

const filename = "2024/2024-05-01_101500_ab12.md";
const folder = "entries/2024/2024-05-01_101500_ab12";
const meta: EntryMeta = {
  id: "entry-id",
  filename,
  created: "2024-05-01T10:15:00.000+01:00",
  modified: "2024-05-01T10:15:00.000+01:00",
  source: "written",
  preview: "Morning",
  hasPhotos: false,
  highlights: [],
};
const fileText = `---\nid: entry-id\ncreated: ${meta.created}\nmodified: ${meta.modified}\nsource: written\nphotos: []\n---\n\nMorning by the sea.`;

beforeAll(() => {
  // jsdom lays nothing out; the editor's caret measurement only needs rectangles to exist.
  const empty = () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0, x: 0, y: 0 }) as DOMRect;
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = empty;
});

beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
  await putFile(join(host.root, "entries", filename), fileText);
  await writeIndex(root, [meta]);
});
afterEach(async () => {
  cleanup();
  localStorage.clear();
  await host.dispose();
});

const present = (relative: string) => fileExists(join(host.root, relative));

function mount(record: EntryMeta, onBack = vi.fn()) {
  function Journal() {
    const [index, setIndex] = useState<EntryMeta[]>([record]);
    const writer = useMemo(() => createIndexWriter(root, [record], setIndex), []);
    const value = useMemo(
      () => ({ root, index, reloadIndex: async () => void (await writer.reload()), updateIndex: writer.update }),
      [index, writer],
    );
    return (
      <StorageContext.Provider value={value}>
        <EntryView meta={record} onBack={onBack} />
      </StorageContext.Provider>
    );
  }
  return render(<Journal />);
}

describe("EntryView", () => {
  it("opens to reading and writes nothing while the entry is only read", async () => {
    const before = host.calls.length;
    const { container } = mount(meta);
    await waitFor(() => expect(container.querySelector(".entry-view__content")?.textContent).toContain("Morning by the sea."));
    const writes = host.calls.slice(before).filter((call) => /write|rename|remove/.test(call.command));
    expect(writes).toEqual([]);
  });

  it("shows the failed-load screen for a record whose file is missing, and says why on the console", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const onBack = vi.fn();
    const { findByText, getByText } = mount({ ...meta, filename: "2024/gone.md" }, onBack);
    await findByText("Failed to load entry.");
    fireEvent.click(getByText("← Back"));
    expect(onBack).toHaveBeenCalled();
    expect(logged).toHaveBeenCalledWith("Failed to load entry:", expect.stringContaining("gone.md"));
    logged.mockRestore();
  });

  it("writes a change still waiting for its delay when the view goes away", async () => {
    const { container, unmount } = mount(meta);
    await waitFor(() => expect(container.querySelector(".entry-view__content")).not.toBeNull());
    fireEvent.keyDown(window, { key: "e", ctrlKey: true });
    const textarea = await waitFor(() => container.querySelector("textarea")!);
    fireEvent.change(textarea, { target: { value: "Evening instead." } });
    unmount();
    await waitFor(async () => expect(await fs.readFile(join(host.root, "entries", filename), "utf8")).toContain("Evening instead."), {
      timeout: 10_000,
    });
    await waitFor(async () => expect((await readIndex(root)).map((item) => item.preview)).toEqual(["Evening instead."]), {
      timeout: 10_000,
    });
  });

  it("stops the edit session's recorder before deleting, so no replay file comes back", async () => {
    const onBack = vi.fn(() => cleanup());
    const { container, getByText } = mount(meta, onBack);
    await waitFor(() => expect(container.querySelector(".entry-view__content")).not.toBeNull());
    fireEvent.keyDown(window, { key: "e", ctrlKey: true });
    const textarea = await waitFor(() => container.querySelector("textarea")!);
    textarea.dispatchEvent(new InputEvent("beforeinput", { inputType: "insertText", cancelable: true, bubbles: true }));
    fireEvent.change(textarea, { target: { value: `${textarea.value}!` } });
    await waitFor(() => expect(container.querySelector(".entry-view__saving")).not.toBeNull(), { timeout: 10_000 });
    await waitFor(() => expect(container.querySelector(".entry-view__saving")).toBeNull(), { timeout: 10_000 });
    await waitFor(async () => expect(await present(`${folder}/replays`)).toBe(true), { timeout: 10_000 });

    // A keystroke whose save and replay lines are still waiting when the delete is confirmed.
    fireEvent.change(textarea, { target: { value: `${textarea.value}?` } });
    act(() => {
      window.dispatchEvent(new CustomEvent("nimbrel:command", { detail: "entry.delete" }));
    });
    fireEvent.click(getByText("Delete"));
    await waitFor(() => expect(onBack).toHaveBeenCalled(), { timeout: 10_000 });
    // The unmount's last commit and any late save would land within a few host round trips.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    expect(await present(`entries/${filename}`)).toBe(false);
    expect(await present(folder)).toBe(false);
    expect(await readIndex(root)).toEqual([]);
  });

  // A removal the host refuses is said in the question, which stays open with everything in place.
  it.each([
    ["the replays", "entry.replays-delete", "Delete replays", `${folder}/replays`],
    ["the entry", "entry.delete", "Delete", `entries/${filename}`],
  ])("says so when the host refuses to delete %s", async (what, command, confirm, kept) => {
    await putFile(join(host.root, folder, "replays", "2024-05-01T10-15-00.000+01-00.jsonl"), '{"type":"meta"}\n');
    const refusal = `failed to remove ${join(host.root, kept)}: Permission denied`;
    host.override("plugin:fs|remove", async () => {
      throw { message: refusal, kind: "permission_denied" };
    });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const onBack = vi.fn();
    const { container, getByText } = mount(meta, onBack);
    await waitFor(() => expect(container.querySelector(".entry-view__content")).not.toBeNull());
    await waitFor(() => {
      act(() => {
        window.dispatchEvent(new CustomEvent("nimbrel:command", { detail: command }));
      });
      expect(container.querySelector(".entry-view__delete-msg")).not.toBeNull();
    });
    fireEvent.click(getByText(confirm, { selector: ".entry-view__delete-btn--danger" }));
    const shown = await waitFor(() => {
      const failure = container.querySelector(".entry-view__delete-failure");
      expect(failure).not.toBeNull();
      return failure!;
    });
    expect(shown.textContent).toMatch(new RegExp(`^Could not delete ${what}: .*Permission denied$`));
    expect(shown.textContent).toContain(refusal);
    expect(container.querySelector(".entry-view__delete-msg")).not.toBeNull();
    expect(onBack).not.toHaveBeenCalled();
    expect(await present(kept)).toBe(true);
  });
});
