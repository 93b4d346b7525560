import { promises as fs } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { saveCaptureFolder } from "../host/folders";
import { desktopHandle, type DirHandle } from "../host/storage";
import { nodeFileCommands } from "../host/testing/nodeFileService";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { putFile } from "../host/testing/diskFiles";
import { parseEntry, toLocalIso } from "../journal/entryFormat";
import { createIndexWriter } from "../journal/indexWriter";
import { readIndex, writeIndex, type EntryMeta } from "../journal/journalIndex";
import { frontMatterDate, isCaptureFile, parseCaptureDate, parseDateLine, stripFrontMatter } from "./captureDates";
import type { ImportFlowContext } from "./flowContext";
import { CAPTURE_INSIDE_JOURNAL_MESSAGE, INBOX_NOTE_MAX_BYTES, sweepAndIndex, sweepFolder, sweepPhoneInbox } from "./inbox";
import { chooseCaptureFolder, sweepInboxNow } from "./inboxFlows";

const local = (...parts: number[]) => toLocalIso(new Date(parts[0], parts[1] - 1, parts[2], parts[3] ?? 12, parts[4] ?? 0, parts[5] ?? 0));

describe("capture dates", () => {
  it.each([
    ["2024-05-01", local(2024, 5, 1)],
    ["2024-05-01 09:30", local(2024, 5, 1, 9, 30)],
    ["2024-05-01T0930", local(2024, 5, 1, 9, 30)],
    ["2024-05-01 09.30.15", local(2024, 5, 1, 9, 30, 15)],
    ["2024-02-30", null],
    ["2024-05-01 24:00", null],
    ["2024-05-01T09:30:00Z", "2024-05-01T09:30:00.000Z"],
    ["no date at all", null],
  ])("parseCaptureDate(%j)", (value, expected) => {
    expect(parseCaptureDate(value)).toBe(expected);
  });

  it.each([
    ["Date: 2024-05-01\nMilk", { created: local(2024, 5, 1), body: "Milk" }],
    ["date\t2024-05-01\r\n\n  Milk  ", { created: local(2024, 5, 1), body: "Milk" }],
    ["Date night at the cinema\nfun", null],
    ["date: 2024-02-30\nbody", null],
    ["Date: 2024-05-01", null],
  ])("parseDateLine(%j)", (text, expected) => {
    expect(parseDateLine(text)).toEqual(expected);
  });

  it("reads front-matter dates by key order, a bare date as the local day, and no CR LF block", () => {
    expect(frontMatterDate('---\ntitle: x\ncreated: "2023-12-24 18:00"\n---\nbody')).toBe(
      new Date(2023, 11, 24, 18, 0).toISOString(),
    );
    expect(frontMatterDate("---\ndate: 2024-05-01\n---\nbody")).toBe(new Date(2024, 4, 1, 12).toISOString());
    expect(frontMatterDate("---\ndate: soon\ndateCreated: 2020-01-02T03:04:05Z\n---\n")).toBe("2020-01-02T03:04:05.000Z");
    expect(frontMatterDate("---\r\ndate: 2024-05-01\r\n---\r\nbody")).toBeNull();
    expect(stripFrontMatter("---\na: 1\n---\n\n\nBody\n")).toBe("Body");
    expect(stripFrontMatter("---\r\na: 1\r\n---\r\nBody")).toBe("---\r\na: 1\r\n---\r\nBody");
    expect(["a.md", "b.txt", ".hidden.md", "c.MD", "d.markdown"].filter(isCaptureFile)).toEqual(["a.md", "b.txt"]);
  });
});

let host: NodeHost;
let root: DirHandle;

beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
});

afterEach(async () => {
  await host.dispose();
});

async function put(path: string, content: string | Uint8Array): Promise<void> {
  await putFile(path, content);
}

async function entryTexts(): Promise<string[]> {
  const out: string[] = [];
  const years = await fs.readdir(join(host.root, "entries")).catch(() => [] as string[]);
  for (const year of years) {
    for (const name of await fs.readdir(join(host.root, "entries", year))) {
      if (name.endsWith(".md")) out.push(await fs.readFile(join(host.root, "entries", year, name), "utf8"));
    }
  }
  return out;
}

const inbox = (name: string) => join(host.root, "inbox", name);

describe("sweeping a folder", () => {
  it("makes entries, skips duplicates, defers empty files and moves each consumed file unchanged", async () => {
    const milk = new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode("Milk\r\n")]);
    await put(inbox("2024-05-01_093000.txt"), milk);
    await put(inbox("2024-05-01 0930.txt"), "Bread");
    await put(inbox("copy.md"), "Milk");
    await put(inbox("empty.md"), "");
    await put(inbox("only-date.md"), "Date: 2024-05-01\n");
    await put(inbox("no-feed.md"), "Date: 2024-05-01");
    await put(inbox("notes.rtf"), "not a capture");
    await put(join(host.root, "inbox", "sub", "deep.md"), "not visited");

    const result = await sweepPhoneInbox(root, []);
    expect([result.imported, result.skipped, result.deferred, result.captureUnavailable]).toEqual([3, 1, 2, false]);
    const entries = (await entryTexts()).map(parseEntry);
    const byBody = new Map(entries.map((e) => [e.body, e]));
    expect(byBody.get("Milk")?.created).toBe(local(2024, 5, 1, 9, 30, 0));
    expect(byBody.get("Bread")?.created).toBe(local(2024, 5, 1));
    expect(byBody.get("Date: 2024-05-01")?.source).toBe("inbox");
    expect(result.added.map((m) => m.preview).sort()).toEqual(["Bread", "Date: 2024-05-01", "Milk"]);
    expect(result.metas).toEqual(result.added);

    // The archive holds the very bytes that arrived, byte-order mark and CR LF included.
    expect(new Uint8Array(await fs.readFile(join(host.root, "inbox", "archive", "2024-05-01_093000.txt")))).toEqual(milk);
    expect((await fs.readdir(join(host.root, "inbox"))).sort()).toEqual(["archive", "empty.md", "notes.rtf", "only-date.md", "sub"]);
  });

  it("archives under the next free numbered name", async () => {
    await put(inbox("note.txt"), "third");
    await put(join(host.root, "inbox", "archive", "note.txt"), "first");
    await put(join(host.root, "inbox", "archive", "note-2.txt"), "second");
    await sweepBuiltIn();
    expect(await fs.readFile(join(host.root, "inbox", "archive", "note-3.txt"), "utf8")).toBe("third");
  });

  async function sweepBuiltIn() {
    return sweepFolder(desktopHandle(join(host.root, "inbox")), root, []);
  }

  it("does not import a capture again when archiving it failed", async () => {
    await put(inbox("a.md"), "Call the plumber");
    host.override("plugin:fs|rename", async (request) => {
      const { newPath } = request.args as { newPath: string };
      if (newPath.includes("/archive/")) throw "Permission denied";
      return nodeFileCommands["plugin:fs|rename"](request);
    });
    const writer = createIndexWriter(root, [], () => undefined);
    const first = await sweepAndIndex(root, [], writer.update);
    expect(first.map((m) => m.preview)).toEqual(["Call the plumber"]);
    expect(await readIndex(root)).toEqual(first);

    host.override("plugin:fs|rename", null);
    const second = await sweepPhoneInbox(root, await readIndex(root));
    expect([second.imported, second.skipped]).toEqual([0, 1]);
    expect(await entryTexts()).toHaveLength(1);
  });
});

describe("the capture folder", () => {
  const capturePath = () => join(dirname(host.root), "phone");

  it("is swept after the inbox, archive and all", async () => {
    await put(inbox("a.md"), "from the inbox");
    await put(join(capturePath(), "b.md"), "from the phone");
    await saveCaptureFolder(desktopHandle(capturePath()));
    const result = await sweepPhoneInbox(root, []);
    expect(result.added.map((m) => m.preview)).toEqual(["from the inbox", "from the phone"]);
    expect(await fs.readdir(join(capturePath(), "archive"))).toEqual(["b.md"]);
  });

  it.each([
    ["missing", () => join(dirname(host.root), "gone"), undefined],
    ["inside the journal", () => join(host.root, "entries"), CAPTURE_INSIDE_JOURNAL_MESSAGE],
    ["the journal itself", () => `${host.root}/`, CAPTURE_INSIDE_JOURNAL_MESSAGE],
  ])("is reported, not swept, when %s", async (_label, path, problem) => {
    await put(inbox("a.md"), "from the inbox");
    await put(join(host.root, "entries", "2024", "x.md"), "---\nid: x\n---\nold");
    await saveCaptureFolder(desktopHandle(path()));
    const result = await sweepPhoneInbox(root, []);
    expect([result.imported, result.captureUnavailable, result.captureProblem]).toEqual([1, true, problem]);
  });

  it("fails the sweep with the journal's own error, not as an unreadable capture folder", async () => {
    await fs.mkdir(join(host.root, "inbox"));
    await put(join(capturePath(), "b.md"), "from the phone");
    await saveCaptureFolder(desktopHandle(capturePath()));
    host.override("plugin:fs|mkdir", async () => {
      throw "No space left on device";
    });
    await expect(sweepPhoneInbox(root, [])).rejects.toBe("No space left on device");
  });

  it("is refused when chosen inside the journal", async () => {
    const statuses: string[] = [];
    const chosen: DirHandle[] = [];
    const context = { root, status: (t: string) => statuses.push(t), setCaptureFolder: (f: DirHandle) => chosen.push(f) };
    host.answerDialog(join(host.root, "inbox"));
    await chooseCaptureFolder(context);
    host.answerDialog(capturePath());
    await chooseCaptureFolder(context);
    expect(statuses).toEqual([
      CAPTURE_INSIDE_JOURNAL_MESSAGE,
      "Capture folder set — swept along with the built-in inbox from now on.",
    ]);
    expect(chosen.map((f) => f.dir.path)).toEqual([capturePath()]);
  });
});

describe("sweepInboxNow", () => {
  function context(statuses: string[], existing: EntryMeta[]): ImportFlowContext & { busyLog: boolean[] } {
    const busyLog: boolean[] = [];
    const writer = createIndexWriter(root, existing, () => undefined);
    return {
      root,
      index: existing,
      reload: async () => void (await writer.reload()),
      updateIndex: writer.update,
      busy: (on) => busyLog.push(on),
      status: (t) => statuses.push(t),
      busyLog,
    };
  }

  it("reports the counts and keeps records written meanwhile", async () => {
    const mine: EntryMeta = { id: "m-1", filename: "2024/x.md", created: "", modified: "", source: "written", preview: "mine", hasPhotos: false };
    await put(inbox("a.md"), "new");
    await put(inbox("b.md"), "");
    const statuses: string[] = [];
    const ctx = context(statuses, []);
    // A save lands in the writer after the sweep read the index file.
    const save = ctx.updateIndex((latest) => [...latest, mine]);
    await sweepInboxNow(ctx);
    await save;
    expect(statuses).toEqual(["Sweeping inbox…", "Done — 1 imported, 1 left for next time (empty or still syncing)."]);
    expect((await readIndex(root)).map((m) => m.preview)).toEqual(["mine", "new"]);
    expect(ctx.busyLog).toEqual([true, false]);
  });

  it("says the inbox is empty and names an unreadable capture folder", async () => {
    await writeIndex(root, []);
    await saveCaptureFolder(desktopHandle(join(dirname(host.root), "gone")));
    const statuses: string[] = [];
    await sweepInboxNow(context(statuses, []));
    expect(statuses[1]).toBe(
      "The inbox is empty. The capture folder couldn’t be read — is it still syncing, or does it need permission again?",
    );
  });

  it.each([
    ["the inbox", "inbox", "The inbox folder is a link to a folder elsewhere, so it was not swept — make it a plain folder inside the journal folder."],
    ["its archive", "inbox/archive", "The inbox/archive folder is a link to a folder elsewhere, so it was not swept — make it a plain folder inside the journal folder."],
  ])("refuses %s as a link to a folder outside the journal and touches nothing there", async (_label, linked, message) => {
    const outside = await fs.mkdtemp(join(tmpdir(), "nimbrel-outside-"));
    try {
      await put(join(outside, "theirs.md"), "not the journal's");
      if (linked === "inbox/archive") await put(inbox("mine.md"), "mine");
      await fs.mkdir(dirname(join(host.root, linked)), { recursive: true });
      await fs.symlink(outside, join(host.root, linked));
      const statuses: string[] = [];
      await sweepInboxNow(context(statuses, []));
      expect(statuses[1]).toBe(message);
      expect(await fs.readdir(outside)).toEqual(["theirs.md"]);
      expect(await readIndex(root)).toEqual([]);
      const told: string[] = [];
      await sweepAndIndex(root, [], async () => [], (text) => told.push(text));
      expect(told).toEqual([message]);
    } finally {
      await fs.rm(outside, { recursive: true, force: true });
    }
  });

  it("leaves a note past the size bound in the inbox and says so, sweeping the rest", async () => {
    await put(inbox("huge.txt"), "x".repeat(INBOX_NOTE_MAX_BYTES + 1));
    await put(inbox("small.md"), "small");
    const told: string[] = [];
    await sweepAndIndex(root, [], async (change) => [...change([])], (text) => told.push(text));
    const message = "“huge.txt” is larger than 2 MB and stayed in the inbox — split it into smaller notes to bring it in.";
    expect(told).toEqual([message]);
    expect((await fs.readdir(join(host.root, "inbox"))).sort()).toEqual(["archive", "huge.txt"]);
    const statuses: string[] = [];
    await sweepInboxNow(context(statuses, []));
    expect(statuses[1]).toBe(message);
  });
});
