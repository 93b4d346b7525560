import { promises as fs } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { desktopHandle, type DirHandle } from "../host/storage";
import { nodeFileCommands } from "../host/testing/nodeFileService";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { createIndexWriter, type IndexWriter } from "../journal/indexWriter";
import { readIndex } from "../journal/journalIndex";
import { importDayOneExport, type DayOneMediaTools } from "./dayOne";
import type { ImportFlowContext } from "./flowContext";
import { STALE_TEMPORARY_MS, tidyInterruptedWork, UNFINISHED_IMPORT_FILE } from "./interruptedWork";
import { dayOneFixture, FIXTURE_IDS, GOOD_VIDEO } from "./testing/dayOneFixture";
import { buildZip, jpegLikeBytes } from "./testing/zipFixture";

let host: NodeHost;
let root: DirHandle;
let writer: IndexWriter;
let statuses: string[];

const tools: DayOneMediaTools = {
  heicToJpeg: async () => new Blob([jpegLikeBytes("converted") as Uint8Array<ArrayBuffer>]),
  videoFirstFrame: async (bytes) =>
    bytes.length === GOOD_VIDEO.length ? new Blob([jpegLikeBytes("frame") as Uint8Array<ArrayBuffer>]) : null,
};

beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
  writer = createIndexWriter(root, [], () => undefined);
  statuses = [];
});

afterEach(async () => {
  await host.dispose();
});

function context(): ImportFlowContext {
  return {
    root,
    index: writer.current(),
    reload: async () => void (await writer.reload()),
    updateIndex: writer.update,
    busy: () => undefined,
    status: (t) => statuses.push(t),
  };
}

const exportFile = () => new File([buildZip(dayOneFixture()) as Uint8Array<ArrayBuffer>], "export.zip");
const at = (...parts: string[]) => join(host.root, ...parts);
const exists = (path: string) => fs.stat(path).then(() => true, () => false);
const STALE_TIME = new Date(Date.now() - 2 * STALE_TEMPORARY_MS);

async function put(path: string, content = "x", mtime?: Date): Promise<void> {
  await fs.mkdir(join(path, ".."), { recursive: true });
  await fs.writeFile(path, content);
  if (mtime) await fs.utimes(path, mtime, mtime);
}

/**
 * Runs the import until its entry files are being written and holds it there, the moment a killed
 * import leaves behind: every photo written, the temporary entry files not yet renamed. The held
 * renames fail when the import is let go, so it ends before the next test step.
 */
async function importKilledWhileWritingEntries(): Promise<{ letGo: () => Promise<void> }> {
  const held: Array<() => void> = [];
  host.override("plugin:fs|rename", async (request) => {
    const { oldPath } = request.args as { oldPath: string };
    if (oldPath.endsWith(".md.nimbrel-tmp")) {
      await new Promise<void>((_resolve, reject) => held.push(() => reject("the program was closed")));
    }
    return nodeFileCommands["plugin:fs|rename"](request);
  });
  const running = importDayOneExport(context(), exportFile(), tools);
  for (let wait = 0; held.length < 4; wait++) {
    if (wait > 500) throw new Error("the import never reached its entry files");
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  return {
    letGo: async () => {
      host.override("plugin:fs|rename", null);
      held.forEach((fail) => fail());
      await running;
    },
  };
}

async function folderOf(name: string): Promise<string> {
  const found = (await fs.readdir(at("entries", "2024"))).find((item) => item.endsWith(`_${name}`));
  if (!found) throw new Error(`no folder ending in ${name}`);
  return at("entries", "2024", found);
}

describe("tidyInterruptedWork", () => {
  it("removes the photo folders a killed import left without entry files, and only those", async () => {
    const killed = await importKilledWhileWritingEntries();
    const walk = await folderOf("aaaa");
    const photos = await folderOf("bbbb");
    expect((await fs.readdir(photos)).sort()).toEqual(["photo_001.jpg", "photo_002.jpg"]);
    expect(await exists(at("meta", UNFINISHED_IMPORT_FILE))).toBe(true);
    // The user's own: a file put into one of the import's folders, and an entry's photo folder of
    // their own that has lost its entry file.
    await put(join(walk, "my note.txt"), "keep me");
    await put(at("entries", "2023", "2023-01-01_120000_abcd", "photo_001.jpg"));

    const tidied = await tidyInterruptedWork(root);
    expect(tidied.removedFolders).toEqual([`2024/${photos.split("/").at(-1)}`]);
    expect(await exists(photos)).toBe(false);
    expect((await fs.readdir(walk)).sort()).toEqual(["my note.txt", "photo_002.jpg", "photo_003.jpg"]);
    expect(await exists(at("entries", "2023", "2023-01-01_120000_abcd", "photo_001.jpg"))).toBe(true);
    expect(await exists(at("meta", UNFINISHED_IMPORT_FILE))).toBe(false);
    // The entry files' temporary files are too fresh to be told from writes under way.
    expect(tidied.removedTemporaries).toEqual([]);

    await killed.letGo();
    statuses = [];
    await importDayOneExport(context(), exportFile(), tools);
    expect(statuses.at(-1)).toMatch(/^Done — 4 entries, 3\/3 photos, 1\/2 video frames\./);
    // Freed of the left-over folder, the entry gets its own name again, photos beside it.
    const record = (await readIndex(root)).find((meta) => meta.id === FIXTURE_IDS.photos.toLowerCase())!;
    expect(record.filename).toBe(`2024/${photos.split("/").at(-1)}.md`);
    expect((await fs.readdir(photos)).sort()).toEqual(["photo_001.jpg", "photo_002.jpg"]);
    expect(await exists(at("meta", UNFINISHED_IMPORT_FILE))).toBe(false);
  });

  it("removes stale temporary files where imports and sweeps write, never fresh ones or the user's files", async () => {
    const stale = [
      at("meta", "index.json.nimbrel-tmp"),
      at("entries", "2024", "2024-05-01_093000_ab12.md.nimbrel-tmp"),
      at("inbox", "archive", "milk.txt.nimbrel-tmp"),
    ];
    for (const path of stale) await put(path, "half", STALE_TIME);
    const kept = [
      at("entries", "2024", "2024-05-02_093000_cd34.md.nimbrel-tmp"),
      at("entries", "2024", "2024-05-02_093000_cd34.md"),
      at("entries", "2024", "notes.txt"),
      at("inbox", "draft.txt"),
      at("meta", "index.json"),
    ];
    for (const path of kept.slice(0, 1)) await put(path, "being written");
    for (const path of kept.slice(1)) await put(path, "mine", STALE_TIME);

    const tidied = await tidyInterruptedWork(root);
    expect(tidied.removedTemporaries.sort()).toEqual([...stale].sort());
    for (const path of stale) expect(await exists(path)).toBe(false);
    for (const path of kept) expect(await exists(path)).toBe(true);
    expect(tidied.removedFolders).toEqual([]);
  });

  it("tidies nothing behind an inbox that is a link to a folder elsewhere", async () => {
    const outside = await fs.mkdtemp(join(tmpdir(), "nimbrel-outside-"));
    try {
      const theirs = join(outside, "theirs.txt.nimbrel-tmp");
      await put(theirs, "someone else's", STALE_TIME);
      await fs.symlink(outside, at("inbox"));
      expect((await tidyInterruptedWork(root)).removedTemporaries).toEqual([]);
      expect(await exists(theirs)).toBe(true);
    } finally {
      await fs.rm(outside, { recursive: true, force: true });
    }
  });

  it("leaves a journal without left-overs untouched", async () => {
    await importDayOneExport(context(), exportFile(), tools);
    const before = await fs.readdir(at("entries", "2024"), { recursive: true });
    expect(await exists(at("meta", UNFINISHED_IMPORT_FILE))).toBe(false);
    expect(await tidyInterruptedWork(root)).toEqual({ removedFolders: [], removedTemporaries: [] });
    expect(await fs.readdir(at("entries", "2024"), { recursive: true })).toEqual(before);
  });
});
