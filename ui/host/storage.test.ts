import { promises as fs } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import * as hostFs from "./hostFs";
import * as storage from "./storage";
import { installNodeHost } from "./testing/nodeHost";
import type { NodeHost } from "./testing/nodeHost";
import { nodeFileCommands } from "./testing/nodeFileService";
import { runStorageCase, STORAGE_CASES } from "./testing/storageCases";

const {
  desktopHandle,
  ensureDir,
  joinPath,
  abbreviateHome,
  folderDisplayName,
  readText,
  scanMarkdown,
  writeText,
  TMP_SUFFIX,
} = storage;

let host: NodeHost;
beforeEach(async () => {
  host = await installNodeHost();
});
afterEach(async () => {
  await host.dispose();
});

function pathOf(request: { args?: unknown }, key = "path"): string {
  return (request.args as Record<string, string>)[key];
}

describe("path helpers", () => {
  it.each([
    ["C:\\Journal", ["entries", "2024"], "C:\\Journal/entries/2024"],
    ["/x/", ["a"], "/x/a"],
    ["/x", ["a", "", "b"], "/x/a/b"],
    ["/x", [], "/x"],
  ])("joinPath(%s, %j) is %s", (base, segments, joined) => {
    expect(joinPath(base, ...segments)).toBe(joined);
  });

  it.each([
    ["/home/ana/Journal", "~/Journal"],
    ["/Users/ana", "~"],
    ["/home/ana", "~"],
    ["/homework/ana/x", "/homework/ana/x"],
    ["/srv/home/ana/x", "/srv/home/ana/x"],
    ["C:\\Users\\ana\\Journal", "C:\\Users\\ana\\Journal"],
  ])("abbreviateHome(%s) is %s", (path, shown) => {
    expect(abbreviateHome(path)).toBe(shown);
    expect(folderDisplayName(desktopHandle(path))).toBe(shown);
  });
});

describe("storage on a real folder", () => {
  it.each(STORAGE_CASES.map((storageCase) => [storageCase.title, storageCase] as const))(
    "%s",
    async (_title, storageCase) => {
      const outcome = await runStorageCase({ storage, hostFs }, host.root, storageCase);
      expect(outcome).toEqual(storageCase.expected);
    },
  );

  it("ensureDir makes the folders below its handle, never the handle's own", async () => {
    const journal = join(host.root, "Journal");
    await fs.mkdir(journal);
    expect((await ensureDir(desktopHandle(journal), "entries", "2024")).dir.path).toBe(`${journal}/entries/2024`);
    expect(await fs.readdir(join(journal, "entries"))).toEqual(["2024"]);

    await fs.rename(journal, `${journal}-moved`);
    await expect(ensureDir(desktopHandle(journal), "meta")).rejects.toThrow(`The folder ${journal} can’t be found`);
    await expect(ensureDir(desktopHandle(journal))).rejects.toThrow("can’t be found");
    expect(await fs.readdir(host.root)).toEqual(["Journal-moved"]);
  });

  it("ensureDir over a plain file hands back a handle and the later write fails", async () => {
    await fs.writeFile(join(host.root, "meta"), "a file");
    const meta = await ensureDir(desktopHandle(host.root), "meta");
    expect(meta.dir.path).toBe(`${host.root}/meta`);
    await expect(writeText(meta, "index.json", "{}")).rejects.toMatch(/Not a directory/);
    expect(await fs.readFile(join(host.root, "meta"), "utf8")).toBe("a file");
  });
});

describe("atomic writes", () => {
  it("writes the temporary sibling first and renames it over the target", async () => {
    const root = desktopHandle(host.root);
    let seenDuringRename: string[] = [];
    host.override("plugin:fs|rename", async (request) => {
      seenDuringRename = await fs.readdir(host.root);
      return nodeFileCommands["plugin:fs|rename"](request);
    });
    await writeText(root, "index.json", "new");
    expect(seenDuringRename).toEqual([`index.json${TMP_SUFFIX}`]);
    expect(await fs.readdir(host.root)).toEqual(["index.json"]);
  });

  it("a failed rename rejects with its error, removes the temporary file, keeps the target", async () => {
    const root = desktopHandle(host.root);
    await writeText(root, "index.json", "old");
    host.override("plugin:fs|rename", async () => {
      throw "rename refused";
    });
    await expect(writeText(root, "index.json", "new")).rejects.toBe("rename refused");
    expect(await fs.readdir(host.root)).toEqual(["index.json"]);
    expect(await readText(root, "index.json")).toBe("old");
  });

  it("writes of one target never overlap, and a failed one does not block the next", async () => {
    const root = desktopHandle(host.root);
    const indexTemporary = `${host.root}/index.json${TMP_SUFFIX}`;
    const order: string[] = [];
    let writes = 0;
    host.override("plugin:fs|write_text_file", async (request) => {
      if (pathOf(request) === indexTemporary) {
        const first = writes++ === 0;
        order.push(`write ${first ? "first" : "second"}`);
        // The first write is the slow one: unchained, the second would overtake it.
        if (first) await new Promise((resolve) => setTimeout(resolve, 30));
      }
      return nodeFileCommands["plugin:fs|write_text_file"](request);
    });
    let renames = 0;
    host.override("plugin:fs|rename", async (request) => {
      if (pathOf(request, "oldPath") === indexTemporary) {
        order.push("rename");
        if (renames++ === 0) throw "disk full";
      }
      return nodeFileCommands["plugin:fs|rename"](request);
    });
    const outcomes = await Promise.allSettled([
      writeText(root, "index.json", "first"),
      writeText(root, "index.json", "second"),
      writeText(root, "other.json", "other"),
    ]);
    expect(outcomes.map((outcome) => outcome.status)).toEqual(["rejected", "fulfilled", "fulfilled"]);
    expect((outcomes[0] as PromiseRejectedResult).reason).toBe("disk full");
    expect(order).toEqual(["write first", "rename", "write second", "rename"]);
    expect(await readText(root, "index.json")).toBe("second");
    expect((await fs.readdir(host.root)).sort()).toEqual(["index.json", "other.json"]);
  });
});

describe("scanMarkdown", () => {
  it("keeps the host's listing order, depth first, with each file's modification time", async () => {
    await fs.mkdir(join(host.root, "b-folder"));
    await fs.writeFile(join(host.root, "a.md"), "a");
    await fs.writeFile(join(host.root, "b-folder", "inner.md"), "inner");
    await fs.writeFile(join(host.root, "c.md"), "c");
    const january = new Date("2020-01-01T00:00:00Z");
    await fs.utimes(join(host.root, "a.md"), january, january);
    // The host's order is whatever the disk gives; reversing it shows the scan does not sort.
    host.override("plugin:fs|read_dir", async (request) => {
      const answer = await nodeFileCommands["plugin:fs|read_dir"](request);
      const entries = (answer as { value: Array<{ name: string }> }).value;
      return { kind: "json", value: [...entries].sort((x, y) => (x.name < y.name ? 1 : -1)) };
    });
    const files = await scanMarkdown(desktopHandle(host.root));
    expect(files.map((file) => file.path)).toEqual(["c.md", "b-folder/inner.md", "a.md"]);
    expect(files[2].lastModified).toBe(january.getTime());
  });

  it("a failing stat gives the current time; a failing read fails the scan", async () => {
    await fs.writeFile(join(host.root, "a.md"), "a");
    host.override("plugin:fs|stat", async () => {
      throw "stat refused";
    });
    const before = Date.now();
    const [file] = await scanMarkdown(desktopHandle(host.root));
    expect(file.lastModified).toBeGreaterThanOrEqual(before);
    expect(file.lastModified).toBeLessThanOrEqual(Date.now());

    host.override("plugin:fs|read_text_file", async () => {
      throw "read refused";
    });
    await expect(scanMarkdown(desktopHandle(host.root))).rejects.toBe("read refused");
  });
});

describe("requests", () => {
  it("removeFile asks the host once, never recursively", async () => {
    await fs.writeFile(join(host.root, "a.md"), "a");
    host.calls.length = 0;
    await storage.removeFile(desktopHandle(host.root), "a.md");
    expect(host.calls.map((call) => [call.command, call.args])).toEqual([
      ["plugin:fs|remove", { path: `${host.root}/a.md`, options: { recursive: false } }],
    ]);
  });
});

describe("removals that are reported", () => {
  // A real refusal (a folder that is not empty, removed as a file) and a refusing host, beside
  // the path that is already gone: only the refusals fail, with the host's text, and the quiet
  // removals swallow them all.
  it.each([
    ["a missing file counts as removed", "deleteFile", "missing.md", null],
    ["a missing folder counts as removed", "deleteDir", "missing", null],
    ["a full folder removed as a file", "deleteFile", "full", "failed to remove $ROOT/full: Directory not empty"],
    ["a refusing host", "deleteDir", "full", "failed to remove: Permission denied"],
  ] as const)("%s", async (_case, operation, name, failure) => {
    await fs.mkdir(join(host.root, "full"));
    await fs.writeFile(join(host.root, "full", "a.md"), "a");
    if (failure?.endsWith("Permission denied")) {
      host.override("plugin:fs|remove", async () => {
        throw { message: "failed to remove: Permission denied", kind: "permission_denied" };
      });
    }
    const handle = desktopHandle(host.root);
    const reported = storage[operation](handle, name);
    if (failure === null) await expect(reported).resolves.toBeUndefined();
    else await expect(reported).rejects.toBe(failure.replace("$ROOT", host.root));
    const quiet = operation === "deleteFile" ? storage.removeFile : storage.removeDir;
    await expect(quiet(handle, name)).resolves.toBeUndefined();
    expect(await fs.readFile(join(host.root, "full", "a.md"), "utf8")).toBe("a");
  });
});

describe("names and paths from outside", () => {
  it("shows a long name cut short in the refusal", async () => {
    const name = `a\\${"b".repeat(100_000)}`;
    const refusal = storage.readText(desktopHandle(host.root), name);
    await expect(refusal).rejects.toThrow(/^Refused file or folder name "a\\\\b{78}…" \(100002 characters\)$/);
    await expect(storage.readText(desktopHandle(host.root), "x.md\u0000.png")).rejects.toThrow(/^Refused file or folder name/);
  });

  it("checkFolderPath passes a missing folder and fails, briefly, on a path the host refuses", async () => {
    await expect(storage.checkFolderPath(desktopHandle(join(host.root, "gone")))).resolves.toBeUndefined();
    const deep = host.root + "/a".repeat(100_000);
    host.override("plugin:fs|exists", async () => {
      throw "path is longer than the system allows (4095 bytes)";
    });
    const failure = await storage.checkFolderPath(desktopHandle(deep)).then(
      () => null,
      (error: Error) => error.message,
    );
    expect(failure).toMatch(/can’t be opened: path is longer than the system allows \(4095 bytes\)$/);
    expect(failure!.length).toBeLessThan(400);
  });
});
