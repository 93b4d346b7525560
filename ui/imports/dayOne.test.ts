import { promises as fs } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { desktopHandle, type DirHandle } from "../host/storage";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { parseEntry, serializeEntry } from "../journal/entryFormat";
import { createIndexWriter, type IndexWriter } from "../journal/indexWriter";
import { readIndex, type EntryMeta } from "../journal/journalIndex";
import { deleteDayOneEntries, importDayOneExport, repairDayOneText, type DayOneMediaTools } from "./dayOne";
import type { ArmedFlag, ImportFlowContext } from "./flowContext";
import { dayOneFixture, FIXTURE_IDS, GOOD_VIDEO } from "./testing/dayOneFixture";
import { buildZip, deflatedZeros, jpegLikeBytes, text } from "./testing/zipFixture";
import { MEDIA_MEMBER_MAX_BYTES } from "./zipReader";

let host: NodeHost;
let root: DirHandle;
let writer: IndexWriter;
let statuses: string[];
let busyLog: boolean[];

const CONVERTED = jpegLikeBytes("converted from heic");
const FRAME = jpegLikeBytes("first frame");
const same = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((x, i) => x === b[i]);

// The page's HEIC decoder and video element do not exist under Node; these stand in for them
// (the end-to-end test runs the real ones).
let duringImport: () => Promise<void> = async () => undefined;
const tools: DayOneMediaTools = {
  heicToJpeg: async () => {
    await duringImport();
    return new Blob([CONVERTED as Uint8Array<ArrayBuffer>]);
  },
  videoFirstFrame: async (bytes) => (same(bytes, GOOD_VIDEO) ? new Blob([FRAME as Uint8Array<ArrayBuffer>]) : null),
};

const mine: EntryMeta = {
  id: "myownentry",
  filename: "2024/2024-01-01_120000_aaaa.md",
  created: "2024-01-01T12:00:00.000+00:00",
  modified: "2024-01-01T12:00:00.000+00:00",
  source: "written",
  preview: "mine",
  hasPhotos: false,
};

beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
  writer = createIndexWriter(root, [], () => undefined);
  statuses = [];
  busyLog = [];
  duringImport = async () => undefined;
});

afterEach(async () => {
  await host.dispose();
});

function context(armed?: ArmedFlag): ImportFlowContext {
  return {
    root,
    index: writer.current(),
    reload: async () => void (await writer.reload()),
    updateIndex: writer.update,
    busy: (on) => busyLog.push(on),
    status: (t) => statuses.push(t),
    armed,
  };
}

const zipFile = (bytes: Uint8Array) => new File([bytes as Uint8Array<ArrayBuffer>], "export.zip");

async function entryOf(id: string) {
  const meta = (await readIndex(root)).find((m) => m.id === id.toLowerCase());
  if (!meta) return undefined;
  const path = join(host.root, "entries", meta.filename);
  return { meta, path, folder: path.replace(/\.md$/, ""), entry: parseEntry(await fs.readFile(path, "utf8")) };
}

const EXPECTED_DONE = "Done — 4 entries, 3/3 photos, 1/2 video frames.\n\n1 video frames failed to write.";

describe("importDayOneExport", () => {
  it("imports every document's entries with their photos and frames, then skips them on a second run", async () => {
    // A save that reaches the index writer while the import runs must survive its index writes.
    duringImport = async () => {
      duringImport = async () => undefined;
      await writer.update((latest) => [...latest, mine]);
    };
    await importDayOneExport(context(), zipFile(buildZip(dayOneFixture())), tools);
    expect(statuses.slice(0, 2)).toEqual(["Reading zip…", "Reading… 100%"]);
    expect(statuses).toContain("Found 4 new entries…");
    expect(statuses).toContain("Writing 4 entries…");
    expect(statuses.at(-1)).toBe(EXPECTED_DONE);
    expect(busyLog).toEqual([true, false]);

    const walk = (await entryOf(FIXTURE_IDS.walk))!;
    expect(walk.entry).toMatchObject({
      source: "dayone-import",
      created: "2024-05-01T07:30:00.000Z",
      modified: "2024-05-01T08:00:00.000Z",
      photos: ["photo_002.jpg", "photo_003.jpg"],
      video_frames: ["photo_003.jpg"],
      body: "Morning walk by the river.\n\n![](photo_002.jpg)\n\n![](photo_003.jpg)",
      extra: [
        "tags: [walk, river]",
        "location: Riverside, UK",
        "coordinates: 51.5, -0.12",
        "weather: Sunny, 22°C",
        "time_zone: Europe/London",
        "starred: true",
      ],
    });
    expect(walk.meta.filename).toMatch(/^2024\/2024-05-01_\d{6}_aaaa\.md$/);
    expect(same(new Uint8Array(await fs.readFile(join(walk.folder, "photo_003.jpg"))), FRAME)).toBe(true);

    // The bytes decide: a JPEG labelled HEIC is copied as it is, a HEIC labelled JPEG is converted.
    const photos = (await entryOf(FIXTURE_IDS.photos))!;
    expect(photos.entry.photos).toEqual(["photo_001.jpg", "photo_002.jpg"]);
    expect(photos.entry.body).toBe("Two photos ![](photo_001.jpg) and ![](photo_002.jpg)");
    expect(same(new Uint8Array(await fs.readFile(join(photos.folder, "photo_001.jpg"))), jpegLikeBytes("typed heic, really jpeg"))).toBe(true);
    expect(same(new Uint8Array(await fs.readFile(join(photos.folder, "photo_002.jpg"))), CONVERTED)).toBe(true);

    expect((await entryOf(FIXTURE_IDS.brokenVideo))!.entry.body).toBe("Broken video");
    expect((await entryOf(FIXTURE_IDS.second))!.entry.body).toBe("From the second document");
    expect(await entryOf(FIXTURE_IDS.onlyRef)).toBeUndefined();
    expect(await entryOf(FIXTURE_IDS.noText)).toBeUndefined();
    expect((await readIndex(root)).map((m) => m.id).sort()).toEqual(
      ["myownentry", ...[FIXTURE_IDS.walk, FIXTURE_IDS.photos, FIXTURE_IDS.brokenVideo, FIXTURE_IDS.second].map((id) => id.toLowerCase())].sort(),
    );

    statuses = [];
    await importDayOneExport(context(), zipFile(buildZip(dayOneFixture())), tools);
    expect(statuses.at(-1)).toBe("All 4 entries already imported.");
  });

  it("reads a ZIP64 export with data descriptors the same way", async () => {
    await importDayOneExport(context(), zipFile(buildZip(dayOneFixture(), { zip64: true, dataDescriptor: true })), tools);
    expect(statuses.at(-1)).toBe(EXPECTED_DONE);
  });

  it("counts a photo far past the member bound with the failed photos and imports the rest", async () => {
    const flood = deflatedZeros(2 * MEDIA_MEMBER_MAX_BYTES);
    const members = dayOneFixture().map((member) => (member.name === "photos/photomd5.jpeg" ? { ...member, packed: flood } : member));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await importDayOneExport(context(), zipFile(buildZip(members)), tools);
    expect(statuses.at(-1)).toBe("Done — 4 entries, 2/3 photos, 1/2 video frames.\n\n1 photos and 1 video frames failed to write.");
    expect(warn).toHaveBeenCalledOnce();
    warn.mockRestore();
  });

  it("says when no entry has text", async () => {
    const zip = buildZip([{ name: "Journal.json", data: text(JSON.stringify({ entries: [{ uuid: "x", creationDate: "2024-01-01" }] })) }]);
    await importDayOneExport(context(), zipFile(zip), tools);
    expect(statuses.at(-1)).toBe("No entries with text found in this export.");
  });

  const fixture = buildZip(dayOneFixture());
  const zip64 = buildZip(dayOneFixture(), { zip64: true });
  const badLocator = zip64.slice();
  new DataView(badLocator.buffer).setUint32(badLocator.length - 22 - 20 + 8, 7, true);
  const unknownMethod = buildZip([{ name: "Journal.json", data: text("{}"), method: 99 }]);

  it.each([
    ["an empty file", new Uint8Array(0), "Import failed: The chosen file is empty (0 bytes), so there is nothing to import."],
    ["a truncated archive", fixture.slice(0, fixture.length - 100), "Import failed: Not a valid zip file (no EOCD)"],
    ["a malformed ZIP64 record", badLocator, "Import failed: Not a valid zip file (its ZIP64 end record is missing or damaged)"],
    [
      "an unknown compression method",
      unknownMethod,
      'Import failed: "Journal.json" in the zip is compressed with method 99, which cannot be read here.',
    ],
    ["a file that is not a zip", text("hello"), "Import failed: No JSON file found in the zip. Is this a Day One export?"],
  ])("ends %s with a clear message and writes no entry", async (_label, bytes, message) => {
    await importDayOneExport(context(), zipFile(bytes), tools);
    expect(statuses.at(-1)).toBe(message);
    expect(busyLog).toEqual([true, false]);
    expect(await readIndex(root)).toEqual([]);
    await expect(fs.readdir(join(host.root, "entries", "2024"))).rejects.toThrow();
    // The bookkeeping of an import stays only when the import is killed, never when it fails.
    expect(await fs.readdir(join(host.root, "meta")).catch(() => [])).not.toContain("unfinished-import.json");
  });
});

describe("repair and delete", () => {
  beforeEach(async () => {
    await importDayOneExport(context(), zipFile(buildZip(dayOneFixture())), tools);
    await fs.mkdir(join(host.root, "entries", "2024"), { recursive: true });
    await fs.writeFile(join(host.root, mine.filename.replace(/^/, "entries/")), serializeEntry({ id: mine.id, created: mine.created, modified: mine.modified, source: "written", photos: [], body: "mine ![](dayone-moment://X)" }));
    await writer.update((latest) => [...latest, mine]);
    statuses = [];
  });

  it("repair removes references still unresolved, keeps modified, and leaves the user's own entries alone", async () => {
    const second = (await entryOf(FIXTURE_IDS.second))!;
    await fs.writeFile(second.path, serializeEntry({ ...second.entry, body: "From the second document\n\n![](dayone-moment://LOST)" }));
    await repairDayOneText(context());
    expect(statuses.at(-1)).toBe("Repaired 1 entries. Delete and re-import to recover photos.");
    const repaired = (await entryOf(FIXTURE_IDS.second))!;
    expect([repaired.entry.body, repaired.entry.modified]).toEqual(["From the second document", second.entry.modified]);
    expect(await fs.readFile(join(host.root, "entries", mine.filename), "utf8")).toContain("dayone-moment://X");
    await repairDayOneText(context());
    expect(statuses.at(-1)).toBe("All entries already clean.");
  });

  it("delete arms on the first click and then removes every Day One entry with its folder, only those", async () => {
    const walk = (await entryOf(FIXTURE_IDS.walk))!;
    let armed = false;
    const flag = (): ArmedFlag => ({ value: armed, set: (v) => void (armed = v) });
    await deleteDayOneEntries(context(flag()));
    expect([armed, statuses]).toEqual([true, []]);
    expect(await readIndex(root)).toHaveLength(5);
    await deleteDayOneEntries(context(flag()));
    expect(armed).toBe(false);
    expect(statuses).toEqual(["Deleting 4 Day One entries…", "Deleted 4 entries."]);
    expect((await readIndex(root)).map((m) => m.id)).toEqual(["myownentry"]);
    await expect(fs.stat(walk.path)).rejects.toThrow();
    await expect(fs.stat(walk.folder)).rejects.toThrow();
    expect(await fs.readdir(join(host.root, "entries", "2024"))).toEqual([mine.filename.slice(5)]);
  });
});
