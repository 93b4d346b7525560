import { describe, expect, it, vi } from "vitest";
import { buildZip, deflatedZeros, jpegLikeBytes, text, type ZipMember } from "./testing/zipFixture";
import {
  BAD_ZIP64_MESSAGE,
  DIRECTORY_OUTSIDE_MESSAGE,
  EMPTY_ZIP_MESSAGE,
  extractZipJson,
  importZipMedia,
  JSON_MAX_BYTES,
  jsonTooLargeMessage,
  MEDIA_MEMBER_MAX_BYTES,
  NO_EOCD_MESSAGE,
  NO_JSON_MESSAGE,
  readZipDirectory,
  truncatedMemberMessage,
  unsupportedMethodMessage,
  ZIP_SLICE_BYTES,
} from "./zipReader";

const MiB = 1024 * 1024;

/** A Blob that counts the bytes handed out, to show what was never read. */
function countingBlob(bytes: Uint8Array): { file: Blob; read: () => number } {
  let read = 0;
  const inner = new Blob([bytes as Uint8Array<ArrayBuffer>]);
  const wrap = (blob: Blob): Blob =>
    new Proxy(blob, {
      get(target, key) {
        if (key === "slice") {
          return (start?: number, end?: number) => {
            const part = target.slice(start, end);
            read += part.size;
            return part;
          };
        }
        const value = Reflect.get(target, key, target);
        return typeof value === "function" ? value.bind(target) : value;
      },
    });
  return { file: wrap(inner), read: () => read };
}

function blob(bytes: Uint8Array): Blob {
  return new Blob([bytes as Uint8Array<ArrayBuffer>]);
}

// Made once: three times the bound in zeros packs into a few hundred kilobytes.
const mediaFlood = deflatedZeros(3 * MEDIA_MEMBER_MAX_BYTES);

const journal = (label: string) => JSON.stringify({ entries: [{ uuid: label }] });

describe("extractZipJson", () => {
  it("returns every JSON document outside __MACOSX, in stored and deflated members", async () => {
    const zip = buildZip([
      { name: "Journal.json", data: text(journal("a")), method: 8 },
      { name: "photos/abc.jpeg", data: jpegLikeBytes("p"), method: 0 },
      { name: "__MACOSX/._Journal.json", data: text("resource fork") },
      { name: "Travel.json", data: text(journal("b")), method: 0 },
    ]);
    const progress: string[] = [];
    expect(await extractZipJson(blob(zip), (p) => progress.push(p))).toEqual([journal("a"), journal("b")]);
    expect(progress).toEqual(["Reading… 100%"]);
  });

  it.each([
    ["ZIP64 fields", { zip64: true }],
    ["data descriptors", { dataDescriptor: true }],
    ["both", { zip64: true, dataDescriptor: true }],
  ])("reads members written with %s", async (_label, options) => {
    const zip = buildZip(
      [
        { name: "Journal.json", data: text(journal("a")), method: 8 },
        { name: "photos/abc.jpeg", data: jpegLikeBytes("p"), method: 8 },
      ],
      options,
    );
    expect(await extractZipJson(blob(zip))).toEqual([journal("a")]);
  });

  it("stops after the slice that completed the last JSON member and never reads the rest", async () => {
    const zip = buildZip([
      { name: "Journal.json", data: text(journal("a")) },
      { name: "videos/big.mov", data: new Uint8Array(40 * MiB - 2000) },
    ]);
    const { file, read } = countingBlob(zip);
    const progress: string[] = [];
    expect(await extractZipJson(file, (p) => progress.push(p))).toEqual([journal("a")]);
    expect(progress).toEqual([`Reading… ${Math.round((ZIP_SLICE_BYTES / zip.length) * 100)}%`]);
    // The directory lookup at the end and the first slice: nothing of the middle.
    expect(read()).toBeLessThan(ZIP_SLICE_BYTES + 70_000);
  }, 30_000);

  it("reports each slice until the one that completes a JSON member lying further on", async () => {
    const zip = buildZip([
      { name: "videos/big.mov", data: new Uint8Array(20 * MiB) },
      { name: "Journal.json", data: text(journal("a")) },
    ]);
    const progress: string[] = [];
    expect(await extractZipJson(blob(zip), (p) => progress.push(p))).toEqual([journal("a")]);
    expect(progress).toEqual([`Reading… ${Math.round((ZIP_SLICE_BYTES / zip.length) * 100)}%`, "Reading… 100%"]);
  }, 30_000);

  const good: ZipMember[] = [
    { name: "Journal.json", data: text(journal("a").repeat(50)), method: 0 },
    { name: "photos/abc.jpeg", data: new Uint8Array(4000).fill(7), method: 0 },
  ];
  const goodZip = buildZip(good);
  const jsonEnd = 30 + "Journal.json".length + 60;
  const damagedDeflate = buildZip([{ name: "Journal.json", data: text(journal("a")), method: 8 }]);
  damagedDeflate[30 + "Journal.json".length] = 0xff; // an invalid block type

  it.each([
    ["an empty file", new Uint8Array(0), EMPTY_ZIP_MESSAGE],
    ["a file that is not a zip", text("just some text, no archive here"), NO_JSON_MESSAGE],
    ["an archive without JSON", buildZip([{ name: "a.jpeg", data: jpegLikeBytes("x") }]), NO_JSON_MESSAGE],
    [
      "a JSON member in an unknown method",
      buildZip([{ name: "Journal.json", data: text(journal("a")), method: 12 }]),
      unsupportedMethodMessage("Journal.json", 12),
    ],
    ["an archive cut inside its JSON member", goodZip.slice(0, jsonEnd), truncatedMemberMessage("Journal.json")],
    ["damaged DEFLATE data", damagedDeflate, /^Decompression error: /],
  ])("ends with a clear message for %s", async (_label, bytes, message) => {
    await expect(extractZipJson(blob(bytes))).rejects.toThrow(message);
  });

  it("still returns the JSON of an archive cut after it (the media reading reports the cut)", async () => {
    const cut = goodZip.slice(0, goodZip.length - 200);
    expect(await extractZipJson(blob(cut))).toHaveLength(1);
    await expect(readZipDirectory(blob(cut))).rejects.toThrow(NO_EOCD_MESSAGE);
  });
});

describe("readZipDirectory", () => {
  it("takes the real count, sizes and offsets from the ZIP64 records", async () => {
    const members = [
      { name: "Journal.json", data: text(journal("a")), method: 8 },
      { name: "photos/ABCD.jpeg", data: jpegLikeBytes("one"), method: 0 },
    ];
    const plain = await readZipDirectory(blob(buildZip(members)));
    const zip64 = await readZipDirectory(blob(buildZip(members, { zip64: true })));
    expect(plain.map((e) => [e.name, e.method, e.uncompressedSize])).toEqual([
      ["Journal.json", 8, members[0].data.length],
      ["photos/ABCD.jpeg", 0, members[1].data.length],
    ]);
    // The ZIP64 form differs only by its 20-byte local extra fields.
    expect(zip64).toEqual([
      { ...plain[0] },
      { ...plain[1], headerOffset: plain[1].headerOffset + 20 },
    ]);
  });

  function corrupt(bytes: Uint8Array, change: (view: DataView, eocd: number) => void): Uint8Array {
    const copy = bytes.slice();
    change(new DataView(copy.buffer), copy.length - 22);
    return copy;
  }
  const zip64 = buildZip([{ name: "a.json", data: text("{}") }], { zip64: true });
  const plain = buildZip([{ name: "a.json", data: text("{}") }]);

  it.each([
    ["an empty file", new Uint8Array(0), NO_EOCD_MESSAGE],
    ["a ZIP64 locator pointing at nothing", corrupt(zip64, (v, e) => v.setUint32(e - 20 + 8, 3, true)), BAD_ZIP64_MESSAGE],
    ["a ZIP64 locator pointing past the end", corrupt(zip64, (v, e) => v.setUint32(e - 20 + 12, 9, true)), BAD_ZIP64_MESSAGE],
    ["a saturated offset without a locator", corrupt(zip64, (v, e) => v.setUint32(e - 20, 0, true)), BAD_ZIP64_MESSAGE],
    [
      "a ZIP64 record whose directory lies past the end",
      corrupt(zip64, (v, e) => v.setUint32(e - 20 - 56 + 44, 2, true)),
      DIRECTORY_OUTSIDE_MESSAGE,
    ],
    ["a directory offset past the end", corrupt(plain, (v, e) => v.setUint32(e + 16, 1_000_000, true)), DIRECTORY_OUTSIDE_MESSAGE],
  ])("refuses %s with a clear message", async (_label, bytes, message) => {
    await expect(readZipDirectory(blob(bytes))).rejects.toThrow(message);
  });
});

describe("importZipMedia", () => {
  it("reads matched members by exact key or stem, inflating DEFLATE, skipping __MACOSX and unknown methods", async () => {
    const zip = buildZip(
      [
        { name: "Journal.json", data: text("{}"), method: 8 },
        { name: "photos/ABCD.jpeg", data: jpegLikeBytes("exact"), method: 8 },
        { name: "photos/EF01.HEIC", data: jpegLikeBytes("stem"), method: 0 },
        { name: "__MACOSX/photos/._ABCD.jpeg", data: text("fork") },
        { name: "photos/9999.jpeg", data: jpegLikeBytes("odd method"), method: 14 },
        { name: "photos/", data: new Uint8Array(0) },
      ],
      { dataDescriptor: true },
    );
    const targets = new Map([
      ["abcd.jpeg", "first"],
      ["ef01.heif", "second"],
      ["9999.jpeg", "third"],
    ]);
    const seen: Array<[string, string]> = [];
    const progress: string[] = [];
    await importZipMedia(
      blob(zip),
      targets,
      (target, bytes) => void seen.push([target, new TextDecoder().decode(bytes.subarray(6, -2))]),
      (p) => progress.push(p),
      "photos",
    );
    expect(seen).toEqual([
      ["first", "exact"],
      ["second", "stem"],
    ]);
    expect(progress).toEqual([
      "Reading zip index…",
      "Importing photos… 1/3",
      "Importing photos… 2/3",
      "Importing photos… 3/3",
    ]);
  });

  it("goes on with the next members when the handler fails for one", async () => {
    const zip = buildZip(["a", "b", "c"].map((name) => ({ name: `${name}.jpeg`, data: jpegLikeBytes(name), method: 8 })));
    const seen: string[] = [];
    const targets = new Map(["a", "b", "c"].map((name) => [`${name}.jpeg`, name]));
    await importZipMedia(blob(zip), targets, async (target) => {
      if (target === "b") throw new Error("disk full");
      seen.push(target);
    });
    expect(seen).toEqual(["a", "c"]);
  });

  it("skips a member cut off by the end of the file", async () => {
    const zip = buildZip([{ name: "a.jpeg", data: new Uint8Array(5000).fill(1) }]);
    const view = new DataView(zip.buffer);
    const central = zip.length - 22 - (46 + "a.jpeg".length);
    view.setUint32(central + 20, 90_000, true);
    const seen: string[] = [];
    await importZipMedia(blob(zip), new Map([["a.jpeg", "a"]]), (t) => void seen.push(t));
    expect(seen).toEqual([]);
  });

  it.each([
    ["claims its real size", undefined],
    ["claims a few bytes", 1000],
    ["claims more than a ZIP64 field saturates", 10 * 1024 * MiB],
  ])("never unpacks a member past the bound when it %s", async (_label, claimedSize) => {
    const zip = buildZip(
      [
        { name: "Journal.json", data: text("{}"), method: 8 },
        { name: "photos/flood.jpeg", data: new Uint8Array(0), packed: mediaFlood, claimedSize },
        { name: "photos/after.jpeg", data: jpegLikeBytes("after"), method: 8 },
      ],
      { zip64: claimedSize !== undefined && claimedSize > 0xffffffff },
    );
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const seen: string[] = [];
    const tooLarge: string[] = [];
    await importZipMedia(
      blob(zip),
      new Map([
        ["flood.jpeg", "flood"],
        ["after.jpeg", "after"],
      ]),
      (target) => void seen.push(target),
      undefined,
      "photos",
      (target, name) => void tooLarge.push(`${target} ${name}`),
    );
    // The member that told the truth about its size is the one reported; one whose bytes outrun
    // its claim is damaged, and goes unread like any other.
    expect(seen).toEqual(["after"]);
    expect(tooLarge).toEqual(claimedSize === 1000 ? [] : ["flood photos/flood.jpeg"]);
    expect(warn).toHaveBeenCalledTimes(tooLarge.length);
    warn.mockRestore();
  });
});

describe("extractZipJson under a flood", () => {
  const flood = deflatedZeros(3 * JSON_MAX_BYTES);

  it.each([
    ["with sizes in its headers", false],
    ["with data descriptors", true],
  ])("stops a JSON member that unpacks past the bound, %s", async (_label, dataDescriptor) => {
    const zip = buildZip([{ name: "Journal.json", data: new Uint8Array(0), packed: flood, claimedSize: 10 }], { dataDescriptor });
    await expect(extractZipJson(blob(zip))).rejects.toThrow(jsonTooLargeMessage("Journal.json"));
  });

  it("passes a flooding photo by without unpacking it and still reads the JSON after it", async () => {
    const zip = buildZip([
      { name: "photos/flood.jpeg", data: new Uint8Array(0), packed: mediaFlood },
      { name: "Journal.json", data: text(journal("after the flood")), method: 8 },
    ]);
    expect(await extractZipJson(blob(zip))).toEqual([journal("after the flood")]);
  });
});
