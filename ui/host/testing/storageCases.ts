// Storage cases that must give the same answers against the Node host (storage.test.ts) and
// against the real host in the real engine (e2e/storage.e2e.ts). A case lays out files through
// the host's own write command, runs steps through storage.ts, and compares the last step's
// outcome. `runStorageCase` is sent to the page as source text, so it must use nothing but its
// parameters.

export type StorageStep =
  | { op: "writeText"; folder?: string[]; name: string | string[]; text: string }
  | { op: "readText"; folder?: string[]; name: string | string[] }
  | { op: "readBlob"; name: string | string[] }
  | { op: "readBytes"; path: string }
  | { op: "listFiles"; folder?: string[]; suffix?: string }
  | { op: "dirExists"; name: string | string[] }
  | { op: "ensureDir"; folder: string[] }
  | { op: "openDir"; folder: string[] }
  | { op: "removeFile"; name: string | string[] }
  | { op: "removeDir"; name: string | string[] }
  | { op: "deleteFile"; name: string | string[] }
  | { op: "deleteDir"; name: string | string[] }
  | { op: "scanMarkdown"; folder?: string[] }
  | { op: "exists"; path: string };

export type StorageOutcome = { ok: unknown } | { error: string };

export interface StorageCase {
  title: string;
  // Files laid out before the steps, by path relative to the journal root ("a/b.md"); the bytes
  // are given as a list of numbers so that byte-order marks and invalid UTF-8 travel unchanged.
  files?: Record<string, number[]>;
  steps: StorageStep[];
  expected: StorageOutcome;
}

const utf8 = (text: string) => Array.from(new TextEncoder().encode(text));
const REFUSED = (name: string) => ({ error: `Refused file or folder name ${JSON.stringify(name)}` });

export const STORAGE_CASES: StorageCase[] = [
  {
    title: "a written file reads back and leaves no temporary sibling",
    steps: [
      { op: "ensureDir", folder: ["meta"] },
      { op: "writeText", folder: ["meta"], name: "index.json", text: '{"version":2}' },
      { op: "writeText", folder: ["meta"], name: "index.json", text: '{"version":2,"metas":[]}' },
      { op: "readText", folder: ["meta"], name: "index.json" },
      { op: "listFiles", folder: ["meta"] },
    ],
    expected: { ok: ["index.json"] },
  },
  {
    title: "text is written as UTF-8 without a byte-order mark, unpaired surrogates as U+FFFD",
    steps: [
      { op: "writeText", name: "t.md", text: "é\ud800x" },
      { op: "readBytes", path: "t.md" },
    ],
    expected: { ok: [0xc3, 0xa9, 0xef, 0xbf, 0xbd, 0x78] },
  },
  {
    title: "a leading byte-order mark is dropped",
    files: { "bom.md": [0xef, 0xbb, 0xbf, ...utf8("hello")] },
    steps: [{ op: "readText", name: "bom.md" }],
    expected: { ok: "hello" },
  },
  {
    title: "invalid UTF-8 reads as U+FFFD",
    files: { "bad.md": [0x61, 0xff, 0x62, 0xc3] },
    steps: [{ op: "readText", name: "bad.md" }],
    expected: { ok: "a\ufffdb\ufffd" },
  },
  {
    title: "a year folder and file name given as segments",
    files: { "entries/2024/2024-05-01_101500_ab12.md": utf8("entry") },
    steps: [{ op: "readText", folder: ["entries"], name: ["2024", "2024-05-01_101500_ab12.md"] }],
    expected: { ok: "entry" },
  },
  {
    title: "a Blob read back has the bytes and no type",
    files: { "p.jpg": [1, 2, 3, 250] },
    steps: [{ op: "readBlob", name: "p.jpg" }],
    expected: { ok: { type: "", bytes: [1, 2, 3, 250] } },
  },
  {
    title: "a listing keeps the plain files only",
    files: { "a.md": [], "b.txt": [], "sub/c.md": [] },
    steps: [{ op: "listFiles" }],
    expected: { ok: ["a.md", "b.txt"] },
  },
  {
    title: "a listing with an accept test",
    files: { "a.md": [], "b.txt": [] },
    steps: [{ op: "listFiles", suffix: ".md" }],
    expected: { ok: ["a.md"] },
  },
  {
    title: "a missing folder lists as empty",
    steps: [{ op: "listFiles", folder: ["nowhere"] }],
    expected: { ok: [] },
  },
  {
    title: "a plain file counts as existing",
    files: { inbox: utf8("not a folder") },
    steps: [{ op: "dirExists", name: "inbox" }],
    expected: { ok: true },
  },
  {
    title: "a missing name does not exist",
    steps: [{ op: "dirExists", name: "inbox" }],
    expected: { ok: false },
  },
  {
    title: "ensureDir creates every missing parent",
    steps: [
      { op: "ensureDir", folder: ["entries", "2024", "photos"] },
      { op: "exists", path: "entries/2024/photos" },
    ],
    expected: { ok: true },
  },
  {
    title: "removeDir removes a folder with its content; removeFile of nothing is quiet",
    files: { "old/a.md": [], "old/deep/b.md": [] },
    steps: [
      { op: "removeFile", name: "missing.md" },
      { op: "removeDir", name: "old" },
      { op: "exists", path: "old" },
    ],
    expected: { ok: false },
  },
  {
    // What is already gone counts as removed, which the host's kind of failure tells apart from
    // a refusal; a refusal reaches the caller with the host's text.
    title: "a reported removal of nothing is done",
    steps: [
      { op: "deleteFile", name: "missing.md" },
      { op: "deleteDir", name: "missing" },
    ],
    expected: { ok: null },
  },
  {
    title: "a reported removal the host refuses fails with its reason",
    files: { "full/a.md": [] },
    steps: [{ op: "deleteFile", name: "full" }],
    expected: { error: "failed to remove $ROOT/full: Directory not empty" },
  },
  {
    title: "the Markdown scan walks sub-folders and skips other files",
    files: {
      "top.md": utf8("# top"),
      "notes.txt": utf8("not markdown"),
      "UPPER.MD": utf8("not matched"),
      "2023/inner.md": utf8("inner"),
      "2023/inner.md.nimbrel-tmp": utf8("left over"),
    },
    steps: [{ op: "scanMarkdown" }],
    expected: {
      ok: [
        { path: "2023/inner.md", text: "inner" },
        { path: "top.md", text: "# top" },
      ],
    },
  },
  {
    title: "the scan fails on a missing folder",
    steps: [{ op: "scanMarkdown", folder: ["nowhere"] }],
    expected: {
      error: "failed to read directory $ROOT/nowhere: No such file or directory",
    },
  },
  {
    title: "a missing file's read passes the host's error on",
    steps: [{ op: "readText", name: "missing.md" }],
    expected: {
      error: "failed to read file $ROOT/missing.md: No such file or directory",
    },
  },
  {
    title: "a parent-folder name is refused for reads",
    steps: [{ op: "readText", folder: ["entries"], name: ["..", "secret.md"] }],
    expected: REFUSED(".."),
  },
  {
    title: "a name holding a slash is refused for writes",
    steps: [{ op: "writeText", name: "../escape.md", text: "x" }],
    expected: REFUSED("../escape.md"),
  },
  {
    title: "a backslash name is refused",
    steps: [{ op: "writeText", name: "a\\b.md", text: "x" }],
    expected: REFUSED("a\\b.md"),
  },
  {
    title: "an empty name is refused",
    steps: [{ op: "readText", name: "" }],
    expected: REFUSED(""),
  },
  {
    title: "a dot folder segment is refused when opening a folder",
    steps: [{ op: "openDir", folder: ["entries", "."] }],
    expected: REFUSED("."),
  },
  {
    title: "a refused name reads as not existing",
    steps: [{ op: "dirExists", name: ".." }],
    expected: { ok: false },
  },
  {
    title: "tidying up with a refused name is quiet and touches nothing",
    files: { "keep.md": [] },
    steps: [
      { op: "removeDir", name: ".." },
      { op: "removeFile", name: ["..", "journal", "keep.md"] },
      { op: "exists", path: "keep.md" },
    ],
    expected: { ok: true },
  },
];

// The parts of storage.ts and hostFs.ts a case uses, as loaded in either place.
export interface StorageModules {
  storage: Record<string, unknown>;
  hostFs: Record<string, unknown>;
}

// Self-contained on purpose: the end-to-end suite sends its source into the page.
export async function runStorageCase(
  modules: StorageModules,
  rootPath: string,
  storageCase: StorageCase,
): Promise<StorageOutcome> {
  const storage = modules.storage as unknown as typeof import("../storage");
  const hostFs = modules.hostFs as unknown as typeof import("../hostFs");
  const root = storage.desktopHandle(rootPath);
  const absolute = (relative: string) => rootPath + "/" + relative;
  const messageOf = (error: unknown) =>
    String(error instanceof Error ? error.message : error).split(rootPath).join("$ROOT");

  for (const [relative, bytes] of Object.entries(storageCase.files ?? {})) {
    const slash = relative.lastIndexOf("/");
    if (slash > 0) await hostFs.mkdir(absolute(relative.slice(0, slash)), true);
    await hostFs.writeFile(absolute(relative), new Uint8Array(bytes));
  }

  const run = async (step: StorageStep): Promise<unknown> => {
    const folder = "folder" in step && step.folder ? await storage.openDir(root, step.folder) : root;
    switch (step.op) {
      case "writeText":
        return storage.writeText(folder, step.name, step.text);
      case "readText":
        return storage.readText(folder, step.name);
      case "readBlob": {
        const blob: Blob = await storage.readBlob(root, step.name);
        return { type: blob.type, bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) };
      }
      case "readBytes":
        return Array.from(await hostFs.readFile(absolute(step.path)));
      case "listFiles": {
        const suffix = step.suffix;
        const accept = suffix ? (name: string) => name.endsWith(suffix) : undefined;
        return ((await storage.listFiles(folder, accept)) as string[]).sort();
      }
      case "dirExists":
        return storage.dirExists(root, step.name);
      case "ensureDir":
        return (await storage.ensureDir(root, step.folder)).dir.path.split(rootPath).join("$ROOT");
      case "openDir":
        return (await storage.openDir(root, step.folder)).dir.path.split(rootPath).join("$ROOT");
      case "removeFile":
        return storage.removeFile(root, step.name);
      case "removeDir":
        return storage.removeDir(root, step.name);
      case "deleteFile":
        return storage.deleteFile(root, step.name);
      case "deleteDir":
        return storage.deleteDir(root, step.name);
      case "scanMarkdown": {
        const files: Array<{ path: string; text: string; lastModified: number }> =
          await storage.scanMarkdown(folder);
        if (files.some((file) => typeof file.lastModified !== "number")) {
          throw new Error("a scanned file has no modification time");
        }
        return files
          .map((file) => ({ path: file.path, text: file.text }))
          .sort((a, b) => (a.path < b.path ? -1 : 1));
      }
      case "exists":
        return hostFs.exists(absolute(step.path));
    }
  };

  let last: unknown;
  for (const step of storageCase.steps) {
    try {
      last = await run(step);
    } catch (error) {
      return { error: messageOf(error) };
    }
  }
  return { ok: last === undefined ? null : last };
}
