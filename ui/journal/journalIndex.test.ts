import { promises as fs } from "node:fs";
import { dirname, join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { desktopHandle, type DirHandle } from "../host/storage";
import { nodeFileCommands } from "../host/testing/nodeFileService";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { parseEntry, serializeEntry, toLocalIso, type Entry } from "./entryFormat";
import {
  backfillHighlights,
  freeEntryFilename,
  IndexReadError,
  makeEntryMeta,
  readIndex,
  rebuildIndexFromFiles,
  removeMeta,
  upsertMeta,
  writeIndex,
  type EntryMeta,
} from "./journalIndex";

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

async function put(relative: string, text: string, modified?: Date): Promise<string> {
  const path = join(host.root, relative);
  await fs.mkdir(dirname(path), { recursive: true });
  await fs.writeFile(path, text);
  if (modified) await fs.utimes(path, modified, modified);
  return path;
}

function readDisk(relative: string): Promise<string> {
  return fs.readFile(join(host.root, relative), "utf8");
}

function entry(fields: Partial<Entry> = {}): Entry {
  return {
    id: "id-1",
    created: "2024-05-01T10:15:00.000+05:30",
    modified: "2024-05-01T10:15:00.000+05:30",
    source: "written",
    photos: [],
    body: "Body",
    ...fields,
  };
}

function failing(message: string) {
  return async () => {
    throw message;
  };
}

describe("readIndex", () => {
  it.each([
    ["a journal without a meta folder", async () => undefined],
    ["a meta folder without the file", () => fs.mkdir(join(host.root, "meta"))],
    ["a journal folder that is gone", () => fs.rm(host.root, { recursive: true })],
  ])("read %s as an empty index", async (_name, arrange) => {
    await arrange();
    expect(await readIndex(root)).toEqual([]);
  });

  it.each([
    ["null", "meta/index.json has an unrecognised shape"],
    ["42", "meta/index.json has an unrecognised shape"],
    ['"text"', "meta/index.json has an unrecognised shape"],
    ['{"version":2}', "meta/index.json has an unrecognised shape"],
    ['{"version":2,"metas":{}}', "meta/index.json has an unrecognised shape"],
    ['{"version":2,"metas":[null]}', "meta/index.json has an unrecognised shape"],
    ['[{"id":"a"}, 7]', "meta/index.json has an unrecognised shape"],
    ["{not json", "meta/index.json is not valid JSON"],
    ["", "meta/index.json is not valid JSON"],
  ])("refuse %j with the message %j", async (text, message) => {
    await put("meta/index.json", text);
    const failure = await readIndex(root).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(IndexReadError);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).toMatchObject({ name: "IndexReadError", message });
  });

  it("tell a file it cannot read from a missing one", async () => {
    await put("meta/index.json", '{"version":2,"metas":[]}');
    host.override("plugin:fs|read_text_file", failing("permission denied"));
    await expect(readIndex(root)).rejects.toMatchObject({
      name: "IndexReadError",
      message: "meta/index.json exists but could not be read",
    });
  });

  it("read the current form as it stands, whatever its version", async () => {
    const metas = [{ id: "a", filename: "2024/x.md", preview: "a  \\*b", custom: 1 }];
    await put("meta/index.json", JSON.stringify({ version: 3, metas }));
    expect(await readIndex(root)).toEqual(metas);
    await put("meta/index.json", '{"version":7,"metas":[]}');
    expect(await readIndex(root)).toEqual([]);
  });

  it("read the older bare-array form with cleaned previews, then write the current form", async () => {
    const legacy = [
      { id: "a", filename: "2024/a.md", preview: "  1\\. see  https://x.example/p \\*now\\*\n\nok  ", hasPhotos: true },
      { id: "b", filename: "2024/b.md", preview: "" },
      { id: "c", filename: "2024/c.md" },
    ];
    await put("meta/index.json", JSON.stringify(legacy));
    const metas = await readIndex(root);
    expect(metas).toEqual([
      { id: "a", filename: "2024/a.md", preview: "1. see *now* ok", hasPhotos: true },
      legacy[1],
      legacy[2],
    ]);
    expect(await readDisk("meta/index.json")).toBe(JSON.stringify(legacy));
    await writeIndex(root, metas);
    expect(await readDisk("meta/index.json")).toBe(JSON.stringify({ version: 2, metas }));
  });
});

describe("writeIndex", () => {
  it("write the whole list compactly, making the meta folder, leaving no temporary file", async () => {
    const metas = [makeEntryMeta(entry({ body: "Hi ==there==" }), "2024/2024-05-01_101500_ab12.md")];
    await writeIndex(root, metas);
    const text = await readDisk("meta/index.json");
    expect(text).toBe(
      '{"version":2,"metas":[{"id":"id-1","filename":"2024/2024-05-01_101500_ab12.md",' +
        '"created":"2024-05-01T10:15:00.000+05:30","modified":"2024-05-01T10:15:00.000+05:30",' +
        '"source":"written","preview":"Hi there","hasPhotos":false,"highlights":["there"]}]}',
    );
    expect(await fs.readdir(join(host.root, "meta"))).toEqual(["index.json"]);
    expect(await readIndex(root)).toEqual(metas);
  });

  it("keep the previous file when a write fails", async () => {
    await writeIndex(root, [makeEntryMeta(entry(), "2024/a.md")]);
    const before = await readDisk("meta/index.json");
    host.override("plugin:fs|rename", failing("disk full"));
    await expect(writeIndex(root, [])).rejects.toBe("disk full");
    expect(await readDisk("meta/index.json")).toBe(before);
    expect(await fs.readdir(join(host.root, "meta"))).toEqual(["index.json"]);
  });

  it("let back-to-back writes end with the last list", async () => {
    const lists = [1, 2, 3].map((n) => [makeEntryMeta(entry({ id: `id-${n}` }), "2024/a.md")]);
    // The first write's folder check answers last: unqueued, its older list would land last.
    let folderChecks = 0;
    host.override("plugin:fs|exists", async (request) => {
      if (folderChecks++ === 0) await new Promise((resolve) => setTimeout(resolve, 30));
      return nodeFileCommands["plugin:fs|exists"](request);
    });
    await Promise.all(lists.map((list) => writeIndex(root, list)));
    expect(await readIndex(root)).toEqual(lists[2]);
  });
});

describe("list operations", () => {
  it.each([
    [150, "x".repeat(150)],
    [151, `${"x".repeat(150)}…`],
  ])("preview a body of %d plain characters", (length, preview) => {
    expect(makeEntryMeta(entry({ body: "x".repeat(length) }), "2024/a.md").preview).toBe(preview);
  });

  it("make a record with its keys in order", () => {
    const meta = makeEntryMeta(entry({ photos: ["photo_001.jpg"], body: "# Day\n\n==Sun== out" }), "2024/a.md");
    expect(Object.keys(meta)).toEqual([
      "id", "filename", "created", "modified", "source", "preview", "hasPhotos", "highlights",
    ]);
    expect(meta).toMatchObject({ preview: "Day\nSun out", hasPhotos: true, highlights: ["Sun"] });
  });

  it("replace a record in place, append a new one, remove every record of an id", () => {
    const list = [
      makeEntryMeta(entry({ id: "a" }), "2024/a.md"),
      makeEntryMeta(entry({ id: "b" }), "2024/b.md"),
      makeEntryMeta(entry({ id: "a" }), "2024/a2.md"),
    ];
    const frozen = structuredClone(list);
    const replaced = upsertMeta(list, entry({ id: "a", body: "new" }), "2024/a.md");
    expect(replaced.map((m) => [m.id, m.preview, m.filename])).toEqual([
      ["a", "new", "2024/a.md"],
      ["b", "Body", "2024/b.md"],
      ["a", "Body", "2024/a2.md"],
    ]);
    expect(upsertMeta(list, entry({ id: "c" }), "2024/c.md").map((m) => m.id)).toEqual(["a", "b", "a", "c"]);
    expect(removeMeta(list, "a").map((m) => m.id)).toEqual(["b"]);
    expect(list).toEqual(frozen);
  });
});

describe("backfillHighlights", () => {
  it("do nothing when every record has highlights, even empty ones", async () => {
    const list = [makeEntryMeta(entry({ id: "a", body: "none" }), "2024/a.md")];
    expect(list[0].highlights).toEqual([]);
    expect(await backfillHighlights(root, list)).toBeNull();
  });

  it("fill in records that lack them from their files, empty where a file cannot be read", async () => {
    await put("entries/2024/a.md", serializeEntry(entry({ id: "a", body: "==one== and ==two==" })));
    await put("outside.md", serializeEntry(entry({ body: "==secret==" })));
    const lacking = (id: string, filename: string): EntryMeta => {
      const { highlights: _dropped, ...meta } = makeEntryMeta(entry({ id }), filename);
      return meta;
    };
    const kept = makeEntryMeta(entry({ id: "k", body: "==kept==" }), "2024/k.md");
    const list = [lacking("a", "2024/a.md"), kept, lacking("m", "2024/missing.md"), lacking("u", "../outside.md")];
    const filled = await backfillHighlights(root, list);
    expect(filled?.map((m) => m.highlights)).toEqual([["one", "two"], ["kept"], [], []]);
    expect(filled?.[1]).toBe(kept);
    expect(list[0]).not.toHaveProperty("highlights");
    const readPaths = host.calls.map((call) => JSON.stringify(call.args));
    expect(readPaths.some((args) => args.includes("outside.md"))).toBe(false);
  });

  it.each(["../../etc/passwd", "2024/../x.md", "..", "x.md", "2024/sub/x.md", "/abs.md", "2024\\x.md", "2024/"])(
    "give a record naming %j no highlights without reading anything",
    async (filename) => {
      const { highlights: _dropped, ...meta } = makeEntryMeta(entry(), filename);
      host.calls.length = 0;
      expect(await backfillHighlights(root, [meta])).toEqual([{ ...meta, highlights: [] }]);
      expect(host.calls.filter((call) => call.command === "plugin:fs|read_text_file")).toEqual([]);
    },
  );
});

describe("rebuildIndexFromFiles", () => {
  it("give an empty result for a journal without entries", async () => {
    expect(await rebuildIndexFromFiles(root)).toEqual({ metas: [], scanned: 0, adopted: 0, duplicates: 0, skipped: 0 });
  });

  it("skip, log once and count a file whose name the storage backend refuses, and go on", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    // Legal on disk here; the backend refuses "\\" in a name. One has an id, one would be adopted.
    await put("entries/2024/2024-05-01_101500_a\\b.md", serializeEntry(entry({ id: "slash" })));
    await put("entries/2024/back\\slash.md", "No front matter at all.");
    await put("entries/2024/good.md", serializeEntry(entry({ id: "good" })));
    await put("entries/2024/adopt.md", "Adopt me.");
    const result = await rebuildIndexFromFiles(root);
    expect(result).toMatchObject({ scanned: 2, adopted: 1, duplicates: 0, skipped: 2 });
    expect(result.metas.map((m) => m.filename).sort()).toEqual(["2024/adopt.md", "2024/good.md"]);
    expect(warn).toHaveBeenCalledTimes(2);
    expect(warn.mock.calls.map(([line]) => String(line)).join("\n")).toContain("back\\\\slash.md");
    // The refused file is left as it was.
    expect(await readDisk("entries/2024/back\\slash.md")).toBe("No front matter at all.");
  });

  it("consider only files directly in year folders and keep the later copy of a duplicate", async () => {
    await put("entries/2024/a.md", serializeEntry(entry({ id: "dup", modified: "2024-05-01T10:00:00.000Z" })));
    await put("entries/2024/b.md", serializeEntry(entry({ id: "dup", modified: "2024-05-02T10:00:00.000Z", body: "later" })));
    await put("entries/loose.md", serializeEntry(entry({ id: "loose" })));
    await put("entries/2024/a/inner.md", serializeEntry(entry({ id: "inner" })));
    await put("entries/notes/x.md", serializeEntry(entry({ id: "notes" })));
    await put("entries/2024/c.md.nimbrel-tmp", serializeEntry(entry({ id: "tmp" })));
    const result = await rebuildIndexFromFiles(root);
    expect(result).toMatchObject({ scanned: 2, adopted: 0, duplicates: 1 });
    expect(result.metas.map((m) => [m.id, m.filename, m.preview])).toEqual([["dup", "2024/b.md", "later"]]);
  });

  it("sort records by created and read CR LF files as the entries they are", async () => {
    const crlf = serializeEntry(entry({ id: "crlf", created: "2024-01-02T00:00:00.000+05:30" })).replace(/\n/g, "\r\n");
    await put("entries/2024/crlf.md", crlf);
    await put("entries/2023/old.md", serializeEntry(entry({ id: "old", created: "2023-12-31T00:00:00.000+05:30" })));
    await put("entries/2025/new.md", serializeEntry(entry({ id: "new", created: "2025-01-01T00:00:00.000+05:30" })));
    const result = await rebuildIndexFromFiles(root);
    expect(result.metas.map((m) => m.id)).toEqual(["old", "crlf", "new"]);
    expect(result.adopted).toBe(0);
    expect(await readDisk("entries/2024/crlf.md")).toBe(crlf);
  });

  it("adopt files without an id: date from the name, else the file's time, rewritten in place", async () => {
    const mtime = new Date(2024, 5, 9, 8, 7, 6);
    await put("entries/2024/2024-03-03_090507_ab12.md", "\n  Written elsewhere.  \n", mtime);
    await put("entries/2024/notes.md", "Undated words.", mtime);
    await put("entries/2024/kept.md", "---\ncreated: 2024-01-01T09:00:00.000Z\nmood: calm\n---\nKeep me", mtime);
    await put("entries/2024/blank.md", "---\nid:\n---\nBlank id", mtime);
    const result = await rebuildIndexFromFiles(root);
    expect(result).toMatchObject({ scanned: 4, adopted: 4, duplicates: 0 });
    const byBody = new Map<string, Entry>();
    for (const name of ["2024-03-03_090507_ab12.md", "notes.md", "kept.md", "blank.md"]) {
      const read = parseEntry(await readDisk(`entries/2024/${name}`));
      byBody.set(read.body, read);
      expect(read.id).toMatch(/^[0-9a-f-]{36}$/);
      expect(read.modified).toBe(toLocalIso(mtime));
      expect(result.metas.find((m) => m.id === read.id)?.filename).toBe(`2024/${name}`);
    }
    expect(byBody.get("Written elsewhere.")).toMatchObject({
      created: toLocalIso(new Date(2024, 2, 3, 9, 5, 7)),
      source: "written",
    });
    expect(byBody.get("Undated words.")?.created).toBe(toLocalIso(mtime));
    expect(byBody.get("Keep me")).toMatchObject({ created: "2024-01-01T09:00:00.000Z", extra: ["mood: calm"] });
    expect(new Set([...byBody.values()].map((e) => e.id)).size).toBe(4);
    // A second rebuild finds them all in place, with the ids they were given.
    const again = await rebuildIndexFromFiles(root);
    expect(again.adopted).toBe(0);
    expect(again.metas.map((m) => m.id).sort()).toEqual(result.metas.map((m) => m.id).sort());
  });

  it.each([1, 8])(
    "adopt a file without an id in its own line ends and mark, and list one that is not text unwritten (%i at once)",
    async (readsAtOnce) => {
      const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
      const crlf = "\uFEFF---\r\ncreated: 2024-01-01T09:00:00.000Z\r\n---\r\n\r\nLine one.\r\nLine two.";
      await put("entries/2024/crlf.md", crlf);
      const damaged = Buffer.concat([Buffer.from("No front matter, then "), Buffer.from([0xff])]);
      await fs.writeFile(join(host.root, "entries/2024/damaged.md"), damaged);
      const result = await rebuildIndexFromFiles(root, { readsAtOnce });
      expect(result).toMatchObject({ scanned: 2, adopted: 1 });
      expect(result.metas.map((m) => m.filename).sort()).toEqual(["2024/crlf.md", "2024/damaged.md"]);
      expect((await fs.readFile(join(host.root, "entries/2024/damaged.md"))).equals(damaged)).toBe(true);
      expect(String(warn.mock.calls[0]?.[0])).toContain("damaged.md");
      const adopted = await readDisk("entries/2024/crlf.md");
      expect(adopted.startsWith("\uFEFF---\r\nid: ")).toBe(true);
      expect(adopted).toMatch(/\r\n\r\nLine one\.\r\nLine two\.$/);
      expect(adopted.replace(/\r\n/g, "")).not.toContain("\n");
    },
  );

  it("give the same records, in the same order, reading many files at once as one after another", async () => {
    // Year folders and files in an order of their own, equal creation times (the sort keeps scan
    // order), duplicates with a later and with the same modification time, and files to skip.
    const same = "2024-05-01T10:15:00.000+05:30";
    const files: [string, Partial<Entry>][] = [
      ["entries/2025/z.md", { id: "z", created: same }],
      ["entries/2024/m.md", { id: "m", created: same }],
      ["entries/2024/a.md", { id: "dup", created: "2023-01-01T00:00:00.000Z", modified: "2024-01-01T00:00:00.000Z" }],
      ["entries/2023/later.md", { id: "dup", created: "2023-01-01T00:00:00.000Z", modified: "2024-02-01T00:00:00.000Z", body: "later" }],
      ["entries/2023/tie.md", { id: "m", created: same, body: "tie" }],
      ["entries/2023/b.md", { id: "b", created: same }],
      ["entries/2023/2023-05-01/inner.md", { id: "inner" }],
      ["entries/202a/x.md", { id: "not-a-year" }],
      ["entries/loose.md", { id: "loose" }],
    ];
    for (let i = 0; i < 40; i++) files.push([`entries/2022/n${i}.md`, { id: `n${i % 37}`, created: `2022-0${1 + (i % 9)}-01T00:00:00.000Z` }]);
    for (const [path, fields] of files) await put(path, serializeEntry(entry(fields)));
    await put("entries/2024/refused\\name.md", serializeEntry(entry({ id: "refused" })));
    vi.spyOn(console, "warn").mockImplementation(() => {});

    const oneByOne = await rebuildIndexFromFiles(root, { readsAtOnce: 1 });
    host.calls.length = 0;
    const atOnce = await rebuildIndexFromFiles(root);
    expect(atOnce).toEqual(oneByOne);
    expect(atOnce.metas.map((m) => m.id)).toEqual(oneByOne.metas.map((m) => m.id));
    expect(atOnce).toMatchObject({ scanned: 46, duplicates: 5, skipped: 1 });
    // A file with an id costs its read alone: no modification time is asked for.
    expect(host.calls.filter((call) => call.command === "plugin:fs|stat")).toEqual([]);
  });

  it("fail when an entry file cannot be read, whichever way the files are read", async () => {
    for (let i = 0; i < 10; i++) await put(`entries/2024/e${i}.md`, serializeEntry(entry({ id: `e${i}` })));
    host.override("plugin:fs|read_text_file", failing("unreadable"));
    await expect(rebuildIndexFromFiles(root)).rejects.toBe("unreadable");
    await expect(rebuildIndexFromFiles(root, { readsAtOnce: 1 })).rejects.toBe("unreadable");
  });

  it("fail when the folder cannot be scanned or an adopted file cannot be written", async () => {
    await put("entries/2024/notes.md", "Undated words.");
    host.override("plugin:fs|write_text_file", failing("read-only"));
    await expect(rebuildIndexFromFiles(root)).rejects.toBe("read-only");
    host.override("plugin:fs|read_dir", failing("no access"));
    await expect(rebuildIndexFromFiles(root)).rejects.toBe("no access");
    expect(await readDisk("entries/2024/notes.md")).toBe("Undated words.");
  });
});

describe("freeEntryFilename", () => {
  const created = "2024-05-01T10:15:00.000+05:30";

  it("keep a name nothing uses, with the suffix asked for", async () => {
    const name = await freeEntryFilename(root, created, { suffix: "ab12" });
    expect(name).toMatch(/_ab12\.md$/);
    expect(name.slice(0, 4)).toBe(String(new Date(created).getFullYear()));
  });

  it("draw a new suffix while the file, its folder or a reserved name is taken", async () => {
    const base = (await freeEntryFilename(root, created, { suffix: "0000" })).slice(0, -7);
    const year = base.slice(0, 4);
    await put(`entries/${year}/${base}0000.md`, "taken");
    await fs.mkdir(join(host.root, "entries", year, `${base}0001`), { recursive: true });
    const randoms = [0 / 65535, 1 / 65535, 2 / 65535, 3 / 65535];
    vi.spyOn(Math, "random").mockImplementation(() => randoms.shift() ?? 0.5);
    const name = await freeEntryFilename(root, created, { suffix: "0000", taken: new Set([`${base}0002.md`]) });
    expect(name).toBe(`${base}0003.md`);
  });

  it("give up with an error rather than overwrite when every draw is taken", async () => {
    const base = (await freeEntryFilename(root, created, { suffix: "0000" })).slice(0, -7);
    await put(`entries/${base.slice(0, 4)}/${base}0000.md`, "taken");
    vi.spyOn(Math, "random").mockReturnValue(0);
    await expect(freeEntryFilename(root, created)).rejects.toThrow(/No free entry file name/);
  });
});
