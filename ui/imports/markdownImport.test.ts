import { promises as fs } from "node:fs";
import { dirname, join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { desktopHandle, type DirHandle } from "../host/storage";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { putFile } from "../host/testing/diskFiles";
import { parseEntry } from "../journal/entryFormat";
import { createIndexWriter, type IndexWriter } from "../journal/indexWriter";
import { readIndex, type EntryMeta } from "../journal/journalIndex";
import type { ArmedFlag, ImportFlowContext } from "./flowContext";
import { deleteMarkdownEntries, importMarkdownFolder } from "./markdownImport";

let host: NodeHost;
let root: DirHandle;
let writer: IndexWriter;
let statuses: string[];

beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
  writer = createIndexWriter(root, [], () => undefined);
  statuses = [];
});

afterEach(async () => {
  vi.useRealTimers();
  await host.dispose();
});

function context(armed?: ArmedFlag): ImportFlowContext {
  return {
    root,
    index: writer.current(),
    reload: async () => void (await writer.reload()),
    updateIndex: writer.update,
    busy: () => undefined,
    status: (t) => statuses.push(t),
    armed,
  };
}

async function put(path: string, content: string, mtime?: Date): Promise<void> {
  await putFile(path, content, mtime);
}

const source = () => join(dirname(host.root), "notes");

async function importedEntries() {
  const metas = await readIndex(root);
  return Promise.all(
    metas.map(async (m) => ({ meta: m, entry: parseEntry(await fs.readFile(join(host.root, "entries", m.filename), "utf8")) })),
  );
}

describe("importMarkdownFolder", () => {
  it("imports every .md file below the folder once, with dates from front matter or the file", async () => {
    const mtime = new Date("2021-03-04T05:06:07Z");
    await put(join(source(), "plain.md"), "Just words", mtime);
    await put(join(source(), "deep", "dated.md"), "---\ntitle: Trip\ndate: 2020-07-01T10:00:00Z\n---\n\nWe went *north*.");
    await put(join(source(), "blank.md"), "---\ndate: 2020-01-01\n---\n   ");
    await put(join(source(), "other.txt"), "not markdown");
    host.answerDialog(source());
    await importMarkdownFolder(context());
    expect(statuses[0]).toBe("Scanning for markdown files…");
    expect(statuses[1]).toBe("Found 3 files. Reading…");
    expect(statuses.at(-1)).toBe("Done — 2 entries imported, 1 skipped.");

    const entries = await importedEntries();
    const plain = entries.find((e) => e.entry.body === "Just words")!;
    const dated = entries.find((e) => e.entry.body === "We went *north*.")!;
    expect(plain.entry.created).toBe(mtime.toISOString());
    expect(plain.entry.modified).not.toBe(plain.entry.created);
    expect([dated.entry.created, dated.entry.modified]).toEqual(["2020-07-01T10:00:00.000Z", "2020-07-01T10:00:00.000Z"]);
    expect(entries.every((e) => e.meta.source === "markdown-import")).toBe(true);

    statuses = [];
    host.answerDialog(source());
    await importMarkdownFolder(context());
    expect(statuses.at(-1)).toBe("Done — 0 entries imported, 3 skipped.");
    expect(await readIndex(root)).toHaveLength(2);
  });

  it("shows nothing for a cancelled chooser and says so for a folder without Markdown", async () => {
    await importMarkdownFolder(context());
    expect(statuses).toEqual([]);
    await fs.mkdir(source());
    host.answerDialog(source());
    await importMarkdownFolder(context());
    expect(statuses.at(-1)).toBe("No .md files found in the selected folder.");
  });

  it("ends with the index error when the index cannot be read", async () => {
    await put(join(source(), "a.md"), "words");
    await put(join(host.root, "meta", "index.json"), "{broken");
    host.answerDialog(source());
    await importMarkdownFolder(context());
    expect(statuses.at(-1)).toBe("Import failed: meta/index.json is not valid JSON");
  });
});

describe("deleteMarkdownEntries", () => {
  it("arms for 4 s on the first click, then removes only the markdown imports with their folders", async () => {
    await put(join(source(), "a.md"), "imported");
    host.answerDialog(source());
    await importMarkdownFolder(context());
    const mine: EntryMeta = { id: "u-1", filename: "2024/mine.md", created: "", modified: "", source: "written", preview: "mine", hasPhotos: false };
    await put(join(host.root, "entries", "2024", "mine.md"), "---\nid: u-1\n---\nmine");
    await writer.update((latest) => [...latest, mine]);
    const [imported] = await readIndex(root);
    const folder = join(host.root, "entries", imported.filename.replace(/\.md$/, ""));
    await fs.mkdir(folder);

    vi.useFakeTimers();
    let armed = false;
    const flag = (): ArmedFlag => ({ value: armed, set: (v) => void (armed = v) });
    await deleteMarkdownEntries(context(flag()));
    expect(armed).toBe(true);
    vi.advanceTimersByTime(4001);
    expect(armed).toBe(false);
    await deleteMarkdownEntries(context(flag()));
    vi.advanceTimersByTime(3000);
    expect(armed).toBe(true);
    vi.useRealTimers();
    statuses = [];
    await deleteMarkdownEntries(context(flag()));
    expect(armed).toBe(false);
    expect(statuses).toEqual(["Deleting markdown imports…", "Deleted 1 markdown entries."]);
    expect((await readIndex(root)).map((m) => m.id)).toEqual(["u-1"]);
    await expect(fs.stat(folder)).rejects.toThrow();
    await expect(fs.stat(join(host.root, "entries", imported.filename))).rejects.toThrow();
    expect(await fs.readFile(join(host.root, "entries", "2024", "mine.md"), "utf8")).toContain("mine");
  });
});

