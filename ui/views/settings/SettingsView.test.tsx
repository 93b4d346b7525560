// @vitest-environment jsdom
import { promises as fs } from "node:fs";
import { join } from "node:path";
import { act, cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { useMemo, useState, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { StorageContext, type StorageContextValue } from "../../context/StorageContext";
import { italicMarker } from "../../editor/formatting";
import { desktopHandle, type DirHandle } from "../../host/storage";
import { installNodeHost, type NodeHost } from "../../host/testing/nodeHost";
import { putFile } from "../../host/testing/diskFiles";
import { serializeEntry } from "../../journal/entryFormat";
import { createIndexWriter } from "../../journal/indexWriter";
import { makeEntryMeta, readIndex, writeIndex, type EntryMeta } from "../../journal/journalIndex";
import { isReplayRecordingOn } from "../../journal/replayRecorder";
import { isReflectEngagementOn } from "../../reflect/engagement";
import { PREFS_CHANGED_EVENT } from "../../preferences/preferences";
import { SettingsView, SUMMONED_CLASS, type SettingsFocus, type SettingsViewProps } from "./SettingsView";

let host: NodeHost;
let root: DirHandle;

beforeEach(async () => {
  localStorage.clear();
  host = await installNodeHost();
  root = desktopHandle(host.root);
});
afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  await host.dispose();
});

async function put(relative: string, text: string): Promise<void> {
  await putFile(join(host.root, relative), text);
}

function record(id: string, body = `Entry ${id}`, source = "written"): EntryMeta {
  const created = "2024-05-01T10:15:00.000+05:30";
  return makeEntryMeta({ id, created, modified: created, source, photos: [], body }, `2024/${id}.md`);
}

// The App root's part: the storage context over one ordered index writer.
function Journal({ initial, children }: { initial: EntryMeta[]; children: ReactNode }) {
  const [index, setIndex] = useState(initial);
  const writer = useMemo(() => createIndexWriter(root, initial, setIndex), [initial]);
  const value: StorageContextValue = {
    root,
    index,
    reloadIndex: async () => void (await writer.reload()),
    updateIndex: writer.update,
  };
  return <StorageContext.Provider value={value}>{children}</StorageContext.Provider>;
}

function renderSettings(props: Partial<SettingsViewProps> = {}, initial: EntryMeta[] = []) {
  const full: SettingsViewProps = {
    onFolderPicked: vi.fn(),
    onShowDoc: vi.fn(),
    updateCheckNonce: 0,
    focus: null,
    ...props,
  };
  const view = (next: SettingsViewProps) => (
    <Journal initial={initial}>
      <SettingsView {...next} />
    </Journal>
  );
  const rendered = render(view(full));
  return { ...rendered, props: full, update: (next: Partial<SettingsViewProps>) => rendered.rerender(view({ ...full, ...next })) };
}

function section(container: HTMLElement, id: string): HTMLElement {
  return container.querySelector<HTMLElement>(`#settings-${id}`)!;
}

function button(container: HTMLElement, label: string | RegExp): HTMLButtonElement {
  const found = Array.from(container.querySelectorAll("button")).find((candidate) =>
    typeof label === "string" ? candidate.textContent === label : label.test(candidate.textContent ?? ""),
  );
  if (!found) throw new Error(`no button ${String(label)}`);
  return found;
}

function checkbox(container: HTMLElement, label: string): HTMLInputElement {
  const row = Array.from(container.querySelectorAll(".settings-toggle")).find(
    (candidate) => candidate.querySelector(".settings-toggle__label")!.textContent === label,
  );
  return row!.querySelector("input")!;
}

function statusOf(container: HTMLElement, id: string): string | null {
  return section(container, id).querySelector(".settings-section__status")?.textContent ?? null;
}

function activeAppearance(container: HTMLElement): string[] {
  return Array.from(container.querySelectorAll(".appearance-toggle__btn--active"), (active) => active.textContent!);
}

describe("preferences", () => {
  it("lays the sections out in order and stores the defaults on a fresh profile, the notes view excepted", async () => {
    const { container } = renderSettings();
    expect(container.firstElementChild!.className).toBe("settings-view scroll-gutter scroll-gutter--thumb");
    expect(container.querySelector(".settings-view__title")!.textContent).toBe("Settings");
    expect(
      Array.from(container.querySelectorAll(".settings-view > [id]"), (element) => [
        element.id,
        element.querySelector(".settings-section__title")!.textContent,
      ]),
    ).toEqual([
      ["settings-appearance", "Appearance"],
      ["settings-writing", "Writing"],
      ["settings-replay", "Replay"],
      ["settings-reflect", "Reflect"],
      ["settings-folder", "Journal Folder"],
      ["settings-inbox", "Phone inbox"],
      ["settings-dayone", "Import from Day One"],
      ["settings-markdown", "Import Markdown folder"],
      ["settings-maintenance", "Maintenance"],
      ["settings-about", "About"],
    ]);
    expect(Object.fromEntries(Object.entries(localStorage))).toEqual({
      "nimbrel-appearance": "system",
      "nimbrel:record-replay": "on",
      "nimbrel:reflect-engagement": "on",
      "nimbrel:italic-marker": "*",
      "nimbrel-new-entry-button": "on",
    });
    expect(activeAppearance(container)).toEqual(["System"]);
    expect(section(container, "folder").querySelector(".settings-section__value")!.textContent).toBe(host.root);
    await waitFor(() => expect(host.calls.some((call) => call.command === "plugin:store|get")).toBe(true));
  });

  // The readers Settings shares with the editor, the recorder and Reflect: what the page shows for
  // each stored value, and what the owning module then reads.
  it.each<[string, string, string, boolean, () => unknown, unknown]>([
    ["nimbrel:record-replay", "off", "Record writing process", false, isReplayRecordingOn, false],
    ["nimbrel:record-replay", "maybe", "Record writing process", true, isReplayRecordingOn, true],
    ["nimbrel:reflect-engagement", "off", "Respond to highlights and notes", false, isReflectEngagementOn, false],
    ["nimbrel:reflect-engagement", "", "Respond to highlights and notes", true, isReflectEngagementOn, true],
    ["nimbrel:italic-marker", "_", "Write italics with underscores", true, italicMarker, "_"],
    ["nimbrel:italic-marker", "**", "Write italics with underscores", false, italicMarker, "*"],
    ["nimbrel-new-entry-button", "off", "Show the new-entry button", false, () => localStorage.getItem("nimbrel-new-entry-button"), "off"],
    ["nimbrel-new-entry-button", "no", "Show the new-entry button", true, () => localStorage.getItem("nimbrel-new-entry-button"), "on"],
    ["nimbrel:notes-view", "traditional", "Read footnotes traditionally", true, () => localStorage.getItem("nimbrel:notes-view"), "traditional"],
    ["nimbrel:notes-view", "footnotes", "Read footnotes traditionally", false, () => localStorage.getItem("nimbrel:notes-view"), "footnotes"],
  ])("%s stored as %j shows %s ticked=%s", (key, stored, label, ticked, read, afterMount) => {
    localStorage.setItem(key, stored);
    const { container } = renderSettings();
    expect(checkbox(container, label).checked).toBe(ticked);
    expect(read()).toEqual(afterMount);
  });

  it("an unknown appearance shows no active button, is written back unchanged and follows the system", () => {
    window.matchMedia = vi.fn(() => ({ matches: true })) as unknown as typeof window.matchMedia;
    localStorage.setItem("nimbrel-appearance", "sepia");
    const { container } = renderSettings();
    expect(activeAppearance(container)).toEqual([]);
    expect(localStorage.getItem("nimbrel-appearance")).toBe("sepia");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    fireEvent.click(button(container, "Light"));
    expect(localStorage.getItem("nimbrel-appearance")).toBe("light");
    expect(document.documentElement.getAttribute("data-theme")).toBeNull();
    expect(activeAppearance(container)).toEqual(["Light"]);
  });

  it("changes take effect at once, and the palette's changes show while the page is open", () => {
    const heard: string[] = [];
    const listen = (event: Event) => heard.push(event.type);
    window.addEventListener("nimbrel:new-entry-button", listen);
    window.addEventListener("nimbrel:notes-view", listen);
    try {
      const { container } = renderSettings();
      heard.length = 0;
      fireEvent.click(checkbox(container, "Show the new-entry button"));
      fireEvent.click(checkbox(container, "Read footnotes traditionally"));
      fireEvent.click(checkbox(container, "Write italics with underscores"));
      fireEvent.click(checkbox(container, "Record writing process"));
      fireEvent.click(checkbox(container, "Respond to highlights and notes"));
      expect(heard).toEqual(["nimbrel:new-entry-button", "nimbrel:notes-view"]);
      expect([isNewEntryButtonStored(), localStorage.getItem("nimbrel:notes-view"), italicMarker()]).toEqual(["off", "traditional", "_"]);
      expect([isReplayRecordingOn(), isReflectEngagementOn()]).toEqual([false, false]);

      // The commands write storage and announce it; the page re-reads all six.
      localStorage.setItem("nimbrel-appearance", "dark");
      localStorage.setItem("nimbrel-new-entry-button", "on");
      localStorage.setItem("nimbrel:notes-view", "inline");
      act(() => void window.dispatchEvent(new Event(PREFS_CHANGED_EVENT)));
      expect(activeAppearance(container)).toEqual(["Dark"]);
      expect(checkbox(container, "Show the new-entry button").checked).toBe(true);
      expect(checkbox(container, "Read footnotes traditionally").checked).toBe(false);
      expect(checkbox(container, "Write italics with underscores").checked).toBe(true);
    } finally {
      window.removeEventListener("nimbrel:new-entry-button", listen);
      window.removeEventListener("nimbrel:notes-view", listen);
    }
  });
});

function isNewEntryButtonStored() {
  return localStorage.getItem("nimbrel-new-entry-button");
}

describe("summons", () => {
  it("flashes the summoned section for 1500 ms; a second summons starts the flash afresh", async () => {
    vi.useFakeTimers();
    const focus = (section: string, nonce: number): SettingsFocus => ({ section, nonce });
    const { container, update } = renderSettings({ focus: focus("dayone", 1) });
    const dayOne = section(container, "dayone");
    expect(dayOne.classList.contains(SUMMONED_CLASS)).toBe(true);
    act(() => void vi.advanceTimersByTime(1000));
    update({ focus: focus("dayone", 2) });
    act(() => void vi.advanceTimersByTime(1000));
    expect(dayOne.classList.contains(SUMMONED_CLASS)).toBe(true);
    act(() => void vi.advanceTimersByTime(500));
    expect(dayOne.classList.contains(SUMMONED_CLASS)).toBe(false);

    // The same nonce again is no new summons; an unknown section does nothing.
    update({ focus: { section: "dayone", nonce: 2 } });
    update({ focus: focus("nowhere", 3) });
    expect(container.querySelectorAll(`.${SUMMONED_CLASS}`)).toHaveLength(0);
    update({ focus: focus("about", 4) });
    expect(section(container, "about").classList.contains(SUMMONED_CLASS)).toBe(true);
  });
});

describe("inbox", () => {
  it("reports an empty inbox, then what a sweep imported and left, adding the new records to the index", async () => {
    await writeIndex(root, [record("kept")]);
    const { container } = renderSettings({}, [record("kept")]);
    fireEvent.click(button(container, "Sweep inbox now"));
    await waitFor(() => expect(statusOf(container, "inbox")).toBe("The inbox is empty."));

    await put("inbox/2024-05-01_093000.txt", "Milk");
    await put("inbox/2024-05-02_093000.md", "Bread");
    await put("inbox/empty.txt", "");
    fireEvent.click(button(container, "Sweep inbox now"));
    await waitFor(() =>
      expect(statusOf(container, "inbox")).toBe("Done — 2 imported, 1 left for next time (empty or still syncing)."),
    );
    expect((await readIndex(root)).map((meta) => meta.preview)).toEqual(["Entry kept", "Milk", "Bread"]);
  });

  it("a missing capture folder is warned about; a failure of the journal's own folders gives the host's reason", async () => {
    const { container } = renderSettings();
    host.answerDialog(join(host.root, "..", "phone-drop"));
    await waitFor(() => expect(button(container, "Choose a capture folder…").disabled).toBe(false));
    fireEvent.click(button(container, "Choose a capture folder…"));
    await waitFor(() =>
      expect(statusOf(container, "inbox")).toBe("Capture folder set — swept along with the built-in inbox from now on."),
    );
    expect(section(container, "inbox").textContent).toContain("Also sweeping ");
    fireEvent.click(button(container, "Sweep inbox now"));
    await waitFor(() =>
      expect(statusOf(container, "inbox")).toBe(
        "The inbox is empty. The capture folder couldn’t be read — is it still syncing, or does it need permission again?",
      ),
    );

    await fs.rm(join(host.root, "inbox"), { recursive: true, force: true });
    host.override("plugin:fs|mkdir", async () => {
      throw "failed to create directory: Permission denied (os error 13)";
    });
    fireEvent.click(button(container, "Sweep inbox now"));
    await waitFor(() =>
      expect(statusOf(container, "inbox")).toBe("Sweep failed: failed to create directory: Permission denied (os error 13)"),
    );
    host.override("plugin:fs|mkdir", null);

    fireEvent.click(button(container, "Use the built-in inbox only"));
    await waitFor(() => expect(statusOf(container, "inbox")).toBe("Back to the built-in inbox only."));
    expect(button(container, "Choose a capture folder…")).toBeTruthy();
  });

  it("while one operation runs every operation button is disabled and relabelled, the rest stays usable", async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    host.override("plugin:fs|read_dir", async () => {
      await held;
      return { kind: "json", value: [] };
    });
    await fs.mkdir(join(host.root, "entries"));
    const { container, props } = renderSettings({}, [record("md", "Imported", "markdown-import")]);
    fireEvent.click(button(container, "Rebuild index"));
    await waitFor(() => expect(statusOf(container, "maintenance")).toBe("Rebuilding index from the entry files…"));
    expect(
      Array.from(container.querySelectorAll<HTMLButtonElement>("#settings-inbox button, #settings-dayone button, #settings-markdown button, #settings-maintenance button"), (b) => [
        b.textContent,
        b.disabled,
      ]),
    ).toEqual([
      ["Working…", true],
      ["Set up the iPhone Shortcut…", false],
      ["Choose a capture folder…", true],
      ["Importing…", true],
      ["Importing…", true],
      ["Delete 1 markdown entries…", true],
      ["Working…", true],
    ]);
    fireEvent.click(button(container, "Set up the iPhone Shortcut…"));
    expect(props.onShowDoc).toHaveBeenCalledWith("capture");
    expect(button(container, "Change folder…").disabled).toBe(false);
    expect(button(container, "Dark").disabled).toBe(false);
    release();
    await waitFor(() => expect(button(container, "Rebuild index").disabled).toBe(false));
  });
});

describe("maintenance", () => {
  it.each<[string, EntryMeta[], () => Promise<void>, string, number]>([
    ["an empty journal with an empty index", [], async () => undefined, "Done — 0 entries indexed.", 0],
    [
      "no entry files while the index holds records",
      [record("a"), record("b")],
      async () => undefined,
      "No entry files found — index left untouched. If the journal lives in iCloud Drive, let it finish downloading, then try again.",
      2,
    ],
    [
      "entry files with an outside file and a duplicate",
      [record("a")],
      async () => {
        const created = "2024-05-01T10:15:00.000+05:30";
        const entry = { id: "a", created, modified: created, source: "written", photos: [], body: "One" };
        await put("entries/2024/2024-05-01_101500_aaaa.md", serializeEntry(entry));
        await put("entries/2024/2024-05-01_101500_aaab.md", serializeEntry({ ...entry, body: "One again" }));
        await put("entries/2024/2024-06-01_080000_outs.md", "Written elsewhere");
      },
      "Done — 2 entries indexed, 1 outside files adopted, 1 duplicate copies set aside.",
      2,
    ],
  ])("a rebuild of %s", async (_title, initial, arrange, status, recordsAfter) => {
    await writeIndex(root, initial);
    await arrange();
    const { container } = renderSettings({}, initial);
    fireEvent.click(button(container, "Rebuild index"));
    await waitFor(() => expect(statusOf(container, "maintenance")).toBe(status));
    expect(await readIndex(root)).toHaveLength(recordsAfter);
  });

  it("a failing rebuild leaves the index and shows the host's reason", async () => {
    await writeIndex(root, [record("a")]);
    await put("entries/2024/x.md", "text");
    host.override("plugin:fs|read_text_file", async () => {
      throw "failed to read file: Input/output error (os error 5)";
    });
    const { container } = renderSettings({}, [record("a")]);
    fireEvent.click(button(container, "Rebuild index"));
    await waitFor(() =>
      expect(statusOf(container, "maintenance")).toBe(
        "Rebuild failed, index untouched: failed to read file: Input/output error (os error 5)",
      ),
    );
    host.override("plugin:fs|read_text_file", null);
    expect((await readIndex(root)).map((meta) => meta.id)).toEqual(["a"]);
  });
});

describe("folders and imports", () => {
  it("hands a chosen journal folder on, and ignores a cancelled chooser", async () => {
    const onFolderPicked = vi.fn();
    const { container } = renderSettings({ onFolderPicked });
    host.answerDialog(null);
    fireEvent.click(button(container, "Change folder…"));
    host.answerDialog("/home/ana/Other Journal");
    fireEvent.click(button(container, "Change folder…"));
    await waitFor(() => expect(onFolderPicked).toHaveBeenCalledTimes(1));
    expect(onFolderPicked).toHaveBeenCalledWith(desktopHandle("/home/ana/Other Journal"));
  });

  it("counts the imported entries on the delete buttons, which ask for a confirmation first", async () => {
    const initial = [
      record("11111111-2222-3333-4444-555555555555", "Mine"),
      record("ABCDEF0123456789ABCDEF0123456789", "From Day One", "dayone-import"),
      record("d1", "Day One too", "dayone-import"),
      record("m1", "Markdown", "markdown-import"),
    ];
    const { container } = renderSettings({}, initial);
    fireEvent.click(button(container, "Delete 2 Day One entries…"));
    expect(button(container, "Confirm — delete 2 Day One entries?")).toBeTruthy();
    fireEvent.click(button(container, "Delete 1 markdown entries…"));
    expect(button(container, "Confirm — delete 1 markdown entries?")).toBeTruthy();
    expect(button(container, "Repair Day One text…")).toBeTruthy();
  });
});
