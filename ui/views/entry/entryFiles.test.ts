import { promises as fs } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { desktopHandle, type DirHandle } from "../../host/storage";
import { nodeFileCommands } from "../../host/testing/nodeFileService";
import { installNodeHost, type NodeHost } from "../../host/testing/nodeHost";
import { fileExists, putFile } from "../../host/testing/diskFiles";
import { parseEntry } from "../../journal/entryFormat";
import { createIndexWriter, type IndexWriter } from "../../journal/indexWriter";
import { readIndex, writeIndex, type EntryMeta } from "../../journal/journalIndex";
import { patchEntryInIndex } from "../../journal/patchEntry";
import { applyPillEdit } from "./readingAnchors";
import { saveEntry } from "../editing/entrySave";
import { deleteEntry, loadEntry } from "./entryFiles";

let host: NodeHost;
let root: DirHandle;

beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
});
afterEach(async () => {
  vi.restoreAllMocks();
  await host.dispose();
});

async function put(relative: string, text: string | Uint8Array): Promise<void> {
  await putFile(join(host.root, relative), text);
}

function exists(relative: string): Promise<boolean> {
  return fileExists(join(host.root, relative));
}

function record(filename: string, extra: Partial<EntryMeta> = {}): EntryMeta {
  return {
    id: "record-id",
    filename,
    created: "2024-05-01T10:15:00.000+01:00",
    modified: "2024-05-01T10:20:00.000+01:00",
    source: "written",
    preview: "Walked",
    hasPhotos: false,
    highlights: [],
    ...extra,
  };
}

async function journalWith(meta: EntryMeta): Promise<IndexWriter> {
  await writeIndex(root, [meta]);
  return createIndexWriter(root, [meta], () => undefined);
}

describe("an entry file without front matter", () => {
  const filename = "2024/2024-05-01_101500_ab12.md";
  const bare = "Walked to the harbour.\n\nThe boats were in.";

  it.each([
    [
      "edited",
      async (writer: IndexWriter, meta: EntryMeta) => {
        const entry = await loadEntry(root, meta);
        await saveEntry(root, writer.update, meta, { ...entry, body: `${entry.body} Rain later.` }, []);
      },
    ],
    [
      "highlighted",
      async (writer: IndexWriter, meta: EntryMeta) => {
        const entry = await loadEntry(root, meta);
        const at = entry.body.indexOf("The boats");
        const next = applyPillEdit(entry.body, { mode: "add", a: at, b: at + 9 })!;
        expect(await patchEntryInIndex(root, writer.update, meta, () => next)).not.toBeNull();
      },
    ],
  ])("keeps its record's id and date when %s, and the index keeps one record", async (_how, change) => {
    await put(`entries/${filename}`, bare);
    const meta = record(filename);
    const writer = await journalWith(meta);

    for (let open = 0; open < 2; open++) {
      const opened = await loadEntry(root, meta);
      expect([opened.id, opened.created]).toEqual([meta.id, meta.created]);
    }
    await change(writer, meta);

    const saved = parseEntry(await fs.readFile(join(host.root, "entries", filename), "utf8"));
    expect([saved.id, saved.created]).toEqual([meta.id, meta.created]);
    const onDisk = await readIndex(root);
    expect(onDisk.map((item) => [item.id, item.filename, item.created])).toEqual([[meta.id, filename, meta.created]]);
  });

  it("replaces a stray second record of the same file on save", async () => {
    await put(`entries/${filename}`, bare);
    const meta = record(filename);
    await writeIndex(root, [meta, record(filename, { id: "forked-id" })]);
    const writer = createIndexWriter(root, await readIndex(root), () => undefined);
    const entry = await loadEntry(root, meta);
    await saveEntry(root, writer.update, meta, { ...entry, body: "Changed." }, []);
    expect((await readIndex(root)).map((item) => item.id)).toEqual([meta.id]);
  });
});

describe("loadEntry refuses what it must not open", () => {
  it.each([
    ["a missing file", "2024/gone.md", null],
    ["a file that is not text", "2024/binary.md", new Uint8Array([0x2d, 0x2d, 0x2d, 0x0a, 0xff, 0xfe, 0x00, 0x01])],
    ["a name climbing out of the year folder", "2024/../../outside.md", null],
    ["a year folder that climbs out", "../outside.md", null],
    ["a file name that is the parent folder", "2024/..", null],
  ])("%s", async (_case, filename, bytes) => {
    await put("outside.md", "---\nid: x\n---\nnot a journal file");
    if (bytes) await put(`entries/${filename}`, bytes);
    await expect(loadEntry(root, record(filename))).rejects.toBeTruthy();
  });
});

describe("deleteEntry", () => {
  const filename = "2024/2024-05-01_101500_ab12.md";
  const folder = "entries/2024/2024-05-01_101500_ab12";

  async function seeded(): Promise<{ meta: EntryMeta; writer: IndexWriter }> {
    await put(`entries/${filename}`, "---\nid: record-id\n---\n\nHello ![](photo_001.jpg)");
    await put(`${folder}/photo_001.jpg`, new Uint8Array([1, 2, 3]));
    await put(`${folder}/replays/2024-05-01T10-15-00.000+01-00.jsonl`, '{"type":"meta"}\n');
    const meta = record(filename, { hasPhotos: true });
    const other = record("2024/other.md", { id: "other" });
    await writeIndex(root, [meta, other]);
    return { meta, writer: createIndexWriter(root, [meta, other], () => undefined) };
  }

  it("fails with everything in place when the entry file will not go", async () => {
    const { meta, writer } = await seeded();
    host.override("plugin:fs|remove", async (request) => {
      if (String((request.args as { path?: string }).path).endsWith(".md")) throw "permission denied";
      return nodeFileCommands["plugin:fs|remove"](request);
    });
    await expect(deleteEntry(root, writer.update, meta)).rejects.toThrow("could not be removed");
    expect(await exists(`entries/${filename}`)).toBe(true);
    expect(await exists(`${folder}/photo_001.jpg`)).toBe(true);
    expect(await exists(`${folder}/replays`)).toBe(true);
    expect((await readIndex(root)).map((item) => item.id)).toEqual(["record-id", "other"]);
  });

  it("removes the file, its folder with photos and replays, and its record", async () => {
    const { meta, writer } = await seeded();
    await deleteEntry(root, writer.update, meta);
    expect(await exists(`entries/${filename}`)).toBe(false);
    expect(await exists(folder)).toBe(false);
    expect((await readIndex(root)).map((item) => item.id)).toEqual(["other"]);
  });
});

describe("saveEntry", () => {
  it("writes pending photos, lists them and reports which it wrote", async () => {
    const filename = "2024/2024-05-01_101500_ab12.md";
    await put(`entries/${filename}`, "---\nid: record-id\n---\n\nText");
    const meta = record(filename);
    const writer = await journalWith(meta);
    const entry = await loadEntry(root, meta);
    const photo = { file: new File([new Uint8Array([9])], "a.jpg", { type: "image/jpeg" }), filename: "photo_001.jpg" };
    const saved = await saveEntry(root, writer.update, meta, entry, [photo]);
    expect(saved.written).toEqual([photo]);
    expect(saved.entry.photos).toEqual(["photo_001.jpg"]);
    expect(await exists("entries/2024/2024-05-01_101500_ab12/photo_001.jpg")).toBe(true);
    expect((await readIndex(root))[0].hasPhotos).toBe(true);
  });
});

describe("an edit saved to a file written elsewhere", () => {
  const filename = "2024/2024-05-01_101500_ab12.md";
  const before = "2024-05-01T10:20:00.000+01:00";
  const after = "2024-05-02T09:00:00.000+01:00";
  const known = ["id: record-id", "created: 2024-05-01T10:15:00.000+01:00", `modified: ${before}`, "source: written", "photos: []"];
  const block = (...lines: string[]) => ["---", ...known, ...lines, "---"].join("\n");
  const lf = `${block()}\n\nLine one.\nLine two.`;
  const crlf = lf.replace(/\n/g, "\r\n");

  it.each<[string, string, "save" | "patch"]>([
    ["CR LF line ends", crlf, "save"],
    ["CR LF line ends, changed by a highlight", crlf, "patch"],
    ["a byte-order mark", `\uFEFF${lf}`, "save"],
    ["a byte-order mark and CR LF line ends", `\uFEFF${crlf}`, "save"],
    [
      "a tab-indented line under a second copy of a known key",
      `${block("source: phone", "\tfrom the old app", "photos: [a.jpg]")}\n\nLine one.\nLine two.`,
      "save",
    ],
  ])("%s: the rest of the file stays as it was", async (_case, text, how) => {
    await put(`entries/${filename}`, text);
    const meta = record(filename);
    const writer = await journalWith(meta);
    const entry = await loadEntry(root, meta);
    expect(entry.body).toBe("Line one.\nLine two.");
    const changed = entry.body.replace("two.", "two. Rain.");
    if (how === "save") {
      await saveEntry(root, writer.update, meta, { ...entry, body: changed, modified: after }, []);
    } else {
      expect(await patchEntryInIndex(root, writer.update, meta, () => changed)).not.toBeNull();
    }

    const saved = (await fs.readFile(join(host.root, "entries", filename))).toString("utf8");
    const modified = how === "save" ? after : parseEntry(saved).modified;
    expect(saved).toBe(text.replace("two.", "two. Rain.").replace(`modified: ${before}`, `modified: ${modified}`));
  });
});
