// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { promises as fs } from "node:fs";
import { join } from "node:path";
import { useMemo, useState } from "react";
import { afterEach, beforeAll, beforeEach, expect, it, vi } from "vitest";
import { StorageContext, type StorageContextValue } from "../../context/StorageContext";
import { desktopHandle, type DirHandle } from "../../host/storage";
import { installNodeHost, type NodeHost } from "../../host/testing/nodeHost";
import { parseEntry, serializeEntry } from "../../journal/entryFormat";
import { createIndexWriter } from "../../journal/indexWriter";
import { readIndex, type EntryMeta } from "../../journal/journalIndex";
import { freshDraftState, withPhotosSaved, type DraftState } from "./draftState";
import { JOURNAL_FOLDER_MISSING } from "../editing/useAutosave";
import { WriteView } from "./WriteView";

let host: NodeHost;
let root: DirHandle;

beforeAll(() => {
  const empty = () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0, x: 0, y: 0 }) as DOMRect;
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = empty;
  let made = 0;
  URL.createObjectURL = () => `blob:thumb-${++made}`;
  URL.revokeObjectURL = () => {};
});
beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
});
afterEach(async () => {
  cleanup();
  await host.dispose();
});

// Holds the draft the way the App root does, over a real journal folder and one index writer.
function mount(start: DraftState = freshDraftState()) {
  const onDone = vi.fn();
  let state = start;
  function Harness() {
    const [draftState, setDraftState] = useState(start);
    state = draftState;
    const [index, setIndex] = useState<EntryMeta[]>([]);
    const writer = useMemo(() => createIndexWriter(root, [], setIndex), []);
    const storage: StorageContextValue = {
      root,
      index,
      reloadIndex: async () => void (await writer.reload()),
      updateIndex: writer.update,
    };
    return (
      <StorageContext.Provider value={storage}>
        <WriteView
          draft={draftState.draft}
          filename={draftState.filename}
          pendingPhotos={draftState.pendingPhotos}
          onDraftChange={(draft) => setDraftState((s) => ({ ...s, draft }))}
          onPhotosAdded={(photos) => setDraftState((s) => ({ ...s, pendingPhotos: [...s.pendingPhotos, ...photos] }))}
          onPhotosSaved={(photos) => setDraftState((s) => withPhotosSaved(s, photos))}
          onPendingPhotosSet={(pendingPhotos) => setDraftState((s) => ({ ...s, pendingPhotos }))}
          onFilenameChange={(filename) => setDraftState((s) => ({ ...s, filename }))}
          onDone={onDone}
        />
      </StorageContext.Provider>
    );
  }
  const view = render(<Harness />);
  const textarea = view.container.querySelector("textarea")!;
  const fileInput = view.container.querySelector<HTMLInputElement>('input[type="file"]')!;
  const entryFile = () => join(host.root, "entries", state.filename.slice(0, 4), state.filename);
  return {
    view,
    onDone,
    state: () => state,
    setText: (value: string) => fireEvent.change(textarea, { target: { value } }),
    choosePhotos: (...names: string[]) => {
      const files = names.map((name) => new File([new Uint8Array([137, 80, 78, 71, name.length])], name, { type: "image/png" }));
      Object.defineProperty(fileInput, "files", { value: files, configurable: true });
      fireEvent.change(fileInput);
    },
    readEntry: () => fs.readFile(entryFile(), "utf8"),
    entryExists: () => fs.stat(entryFile()).then(() => true, () => false),
    photoPath: (name: string) => join(host.root, "entries", state.filename.slice(0, 4), state.filename.replace(/\.md$/, ""), name),
  };
}

async function settled(check: () => Promise<void> | void) {
  await waitFor(check, { timeout: 10_000, interval: 50 });
}

it("saves the typed draft as front matter plus body with its index record, and saves it empty once erased", async () => {
  const w = mount();
  w.setText("First line\n\nsecond ==bright== line");
  await settled(async () => expect(await w.entryExists()).toBe(true));
  const written = await w.readEntry();
  expect(written).toBe(serializeEntry(w.state().draft));
  await settled(async () => expect((await readIndex(root)).map((m) => [m.id, m.highlights])).toEqual([[w.state().draft.id, ["bright"]]]));

  // What the user erased must not stay in the journal.
  w.setText("   ");
  await settled(async () => expect(parseEntry(await w.readEntry()).body).toBe(""));
  // The index is written after the entry file.
  await settled(async () => expect((await readIndex(root))[0].preview).toBe(""));
});

it("Done on a blank draft writes nothing and hands back; Done on text saves first", async () => {
  const blank = mount();
  fireEvent.click(blank.view.getByRole("button", { name: "Read entry" }));
  await settled(() => expect(blank.onDone).toHaveBeenCalledTimes(1));
  expect(await fs.readdir(host.root)).toEqual([]);
  cleanup();

  const typed = mount();
  typed.setText("done at once");
  fireEvent.keyDown(window, { key: "Escape" });
  await settled(() => expect(typed.onDone).toHaveBeenCalledTimes(1));
  expect(parseEntry(await typed.readEntry()).body).toBe("done at once");
});

it("a failing save shows the badge with the host's message and keeps the text; the next change saves", async () => {
  const w = mount();
  host.override("plugin:fs|write_text_file", async () => {
    throw "Permission denied (os error 13)";
  });
  w.setText("kept in the editor");
  await settled(() => expect(w.view.container.querySelector(".write-view__error")?.getAttribute("title")).toBe("Permission denied (os error 13)"));
  expect(w.view.container.querySelector("textarea")!.value).toBe("kept in the editor");

  // Done does not leave while the save fails.
  fireEvent.click(w.view.getByRole("button", { name: "Read entry" }));
  await new Promise((resolve) => setTimeout(resolve, 200));
  expect(w.onDone).not.toHaveBeenCalled();

  host.override("plugin:fs|write_text_file", null);
  w.setText("kept in the editor!");
  await settled(async () => expect(parseEntry(await w.readEntry()).body).toBe("kept in the editor!"));
  await settled(() => expect(w.view.container.querySelector(".write-view__error")).toBeNull());
});

it("refuses to save into a journal folder that vanished, keeping the text, and saves once it is back", async () => {
  // The folder goes while the first save is still finishing: its entry written, its index not yet.
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  host.override("plugin:fs|exists", async (request) => {
    if ((request.args as { path: string }).path === join(host.root, "meta")) {
      host.override("plugin:fs|exists", null);
      await held;
    }
    const { nodeFileCommands } = await import("../../host/testing/nodeFileService");
    return nodeFileCommands["plugin:fs|exists"](request);
  });
  const w = mount();
  w.setText("before");
  await settled(async () => expect(await w.entryExists()).toBe(true));
  await fs.rename(host.root, `${host.root}-away`);
  release();
  w.setText("before and after");
  await settled(() => expect(w.view.container.querySelector(".write-view__error")?.getAttribute("title")).toBe(JOURNAL_FOLDER_MISSING));
  expect(await fs.stat(host.root).then(() => true, () => false)).toBe(false);
  expect(w.view.container.querySelector("textarea")!.value).toBe("before and after");

  await fs.rename(`${host.root}-away`, host.root);
  w.setText("before and after!");
  await settled(async () => expect(parseEntry(await w.readEntry()).body).toBe("before and after!"));
});

it("keeps a photo added while a save is writing, and never gives two batches one name", async () => {
  const w = mount();
  w.choosePhotos("one.png");
  w.choosePhotos("two.png");
  await settled(() => expect(w.state().pendingPhotos.map((p) => p.filename)).toEqual(["photo_001.png", "photo_002.png"]));
  expect(w.state().draft.body).toContain("![](photo_001.png)");
  expect(w.state().draft.body).toContain("![](photo_002.png)");

  // Hold the entry file's write until a third photo has arrived.
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  host.override("plugin:fs|write_text_file", async (request) => {
    await held;
    host.override("plugin:fs|write_text_file", null);
    const { nodeFileCommands } = await import("../../host/testing/nodeFileService");
    return nodeFileCommands["plugin:fs|write_text_file"](request);
  });
  await settled(async () => expect(await fs.stat(w.photoPath("photo_002.png")).then(() => true)).toBe(true));
  w.choosePhotos("three.png");
  await settled(() => expect(w.state().pendingPhotos.map((p) => p.filename)).toEqual(["photo_003.png"]));
  release();

  await settled(async () => expect(parseEntry(await w.readEntry()).photos).toEqual(["photo_001.png", "photo_002.png", "photo_003.png"]));
  expect(w.state().pendingPhotos).toEqual([]);
});

it("removing the only saved photo of a text-less draft deletes it and leaves no reference to it", async () => {
  const w = mount();
  w.choosePhotos("only.png");
  await settled(async () => expect(parseEntry(await w.readEntry()).photos).toEqual(["photo_001.png"]));
  await settled(() => expect(w.state().pendingPhotos).toEqual([]));

  fireEvent.click(w.view.getByRole("button", { name: "More actions" }));
  fireEvent.click(w.view.getByRole("menuitem", { name: "Photos (1)" }));
  fireEvent.click(w.view.getByRole("button", { name: "Remove photo 1" }));
  await settled(async () => expect(await fs.stat(w.photoPath("photo_001.png")).then(() => true, () => false)).toBe(false));
  await settled(async () => {
    const entry = parseEntry(await w.readEntry());
    expect([entry.photos, entry.body]).toEqual([[], ""]);
  });
});

it("keeps a saved photo the host refuses to remove, and says why in the drawer", async () => {
  const w = mount();
  w.choosePhotos("only.png");
  await settled(async () => expect(parseEntry(await w.readEntry()).photos).toEqual(["photo_001.png"]));
  await settled(() => expect(w.state().pendingPhotos).toEqual([]));
  host.override("plugin:fs|remove", async () => {
    throw { message: "failed to remove photo_001.png: Permission denied", kind: "permission_denied" };
  });
  vi.spyOn(console, "error").mockImplementation(() => undefined);

  fireEvent.click(w.view.getByRole("button", { name: "More actions" }));
  fireEvent.click(w.view.getByRole("menuitem", { name: "Photos (1)" }));
  fireEvent.click(w.view.getByRole("button", { name: "Remove photo 1" }));
  await settled(() =>
    expect(w.view.getByRole("alert").textContent).toBe("Could not remove the photo: failed to remove photo_001.png: Permission denied"),
  );
  expect(w.view.getByRole("button", { name: "Remove photo 1" })).toBeTruthy();
  expect(await fs.stat(w.photoPath("photo_001.png")).then(() => true)).toBe(true);
  expect(parseEntry(await w.readEntry()).photos).toEqual(["photo_001.png"]);
});

it("moves a first save off a file name that another entry already took", async () => {
  const start = freshDraftState();
  const year = start.filename.slice(0, 4);
  await fs.mkdir(join(host.root, "entries", year), { recursive: true });
  await fs.writeFile(join(host.root, "entries", year, start.filename), "---\nid: other\n---\nsomeone else\n");
  const w = mount(start);
  w.setText("mine");
  await settled(() => expect(w.state().filename).not.toBe(start.filename));
  await settled(async () => expect(parseEntry(await w.readEntry()).body).toBe("mine"));
  expect(await fs.readFile(join(host.root, "entries", year, start.filename), "utf8")).toContain("someone else");
  await act(async () => {});
});
