import { promises as fs } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { desktopHandle } from "../host/storage";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import {
  convertHeicToJpeg,
  deleteEntryAssets,
  deletePhoto,
  entryBaseName,
  insertImageRefs,
  namePendingPhotos,
  nextPhotoName,
  photoExtension,
  photoObjectUrl,
  readablePhotoUrls,
  readExifDate,
  referencedPhotos,
  removeImageRefs,
  resolveImageTargets,
  writePendingPhotos,
} from "./photos";

describe("photo names", () => {
  it.each([
    [["photo_001.jpg", "photo_002.png", "photo_007.jpg"], "photo_008.jpg"],
    [[], "photo_001.jpg"],
    [["notes.txt", "photo_x.jpg", "photo_.jpg"], "photo_001.jpg"],
    [["photo_999.jpg"], "photo_1000.jpg"],
    [["photo_1234.heic", "photo_5.jpg"], "photo_1235.jpg"],
  ])("after %j comes %s", (existing, next) => {
    expect(nextPhotoName(existing, "jpg")).toBe(next);
  });

  it.each([
    ["IMG_0001.JPG", "image/jpeg", "jpg"],
    ["archive.tar.PNG", "", "png"],
    ["", "image/jpeg", "jpg"],
    ["", "image/png", "png"],
    ["image.", "image/webp", "webp"],
    ["clipboard", "", "jpg"],
  ])("%j of type %j gets the extension %s", (name, type, ext) => {
    expect(photoExtension(new File([], name, { type }))).toBe(ext);
  });

  it("numbers a batch on from the names taken, each file keeping its own extension", () => {
    const files = [new File([], "a.JPG"), new File([], "b.png"), new File([], "clipboard")];
    const batch = namePendingPhotos(files, ["photo_003.jpg", "cover.png"]);
    expect(batch.map((photo) => photo.filename)).toEqual(["photo_004.jpg", "photo_005.png", "photo_006.jpg"]);
    expect(batch.map((photo) => photo.file)).toEqual(files);
  });

  it("strips only a final .md for the entry's folder", () => {
    expect(entryBaseName("2024-05-01_101500_ab12.md")).toBe("2024-05-01_101500_ab12");
    expect(entryBaseName("a.md.txt")).toBe("a.md.txt");
  });

  it("passes files that are no HEIC through unchanged", async () => {
    const png = new File([new Uint8Array([1, 2, 3])], "shot.png", { type: "image/png" });
    expect(await convertHeicToJpeg(png)).toBe(png);
  });
});

describe("image references in a body", () => {
  const body = 'A ![](photo_001.jpg) b ![cap](photo_002.png "Title") ![w](https://x.org/a.png) ![](photo_009.jpg) ![](blob:abc)';

  it("finds the referenced names among the given ones", () => {
    expect([...referencedPhotos(body, ["photo_001.jpg", "photo_002.png", "photo_003.jpg"])].sort()).toEqual([
      "photo_001.jpg",
      "photo_002.png",
    ]);
  });

  it("resolves known targets, keeps addresses and drops unknown photos", () => {
    const addresses = new Map([
      ["photo_001.jpg", "blob:one"],
      ["photo_002.png", "blob:two"],
    ]);
    expect(resolveImageTargets(body, addresses)).toBe(
      "A ![](blob:one) b ![cap](blob:two) ![w](https://x.org/a.png)  ![](blob:abc)",
    );
  });

  it.each([
    ["in the middle of a line", "one two", 3, 3, "one\n\n![](p.jpg)\n\n two", 17],
    ["at the end of a body ending with a line break", "text\n", 5, 5, "text\n\n![](p.jpg)\n\n", 18],
    ["into an empty body", "", 0, 0, "![](p.jpg)\n\n", 12],
    ["over a selection, trimming blanks before", "a  \tSEL\nb", 4, 7, "a\n\n![](p.jpg)\n\nb", 15],
    ["before a blank line", "a\n\n\nb", 3, 3, "a\n\n![](p.jpg)\n\nb", 15],
  ])("inserts a reference %s", (_name, text, start, end, expected, caret) => {
    expect(insertImageRefs(text, start, end, ["p.jpg"])).toEqual({ body: expected, caret });
  });

  it("inserts several references as paragraphs of their own", () => {
    expect(insertImageRefs("x", 1, 1, ["a.jpg", "b.jpg"]).body).toBe("x\n\n![](a.jpg)\n\n![](b.jpg)\n\n");
  });

  it("removes every reference of a name and tidies blank lines", () => {
    const text = "\n![](p.jpg)\n\nFirst.  \n\n![alt](p.jpg \"t\")\n\n\nSecond ![](q.jpg)\n\n![](p.jpg)\n";
    expect(removeImageRefs(text, "p.jpg")).toBe("First.\n\nSecond ![](q.jpg)");
    expect(removeImageRefs(text, "nothing.jpg")).toBe(text);
  });
});

// A JPEG holding only an EXIF segment with the given ASCII date tags, built byte by byte so that
// each tag can be present or missing.
function jpegWithDates(tags: { original?: string; digitized?: string; dateTime?: string }): File {
  const ascii = (s: string) => [...s].map((c) => c.charCodeAt(0)).concat(0);
  const ifd0: [number, string][] = tags.dateTime ? [[0x0132, tags.dateTime]] : [];
  const exif: [number, string][] = [];
  if (tags.original) exif.push([0x9003, tags.original]);
  if (tags.digitized) exif.push([0x9004, tags.digitized]);

  const ifd0Size = 2 + (ifd0.length + 1) * 12 + 4;
  const exifOffset = 8 + ifd0Size;
  const exifSize = 2 + exif.length * 12 + 4;
  let dataOffset = exifOffset + exifSize;
  const bytes: number[] = [];
  const u16 = (n: number) => bytes.push((n >> 8) & 255, n & 255);
  const u32 = (n: number) => bytes.push((n >>> 24) & 255, (n >> 16) & 255, (n >> 8) & 255, n & 255);
  const data: number[] = [];
  const entries = (list: [number, string][]) => {
    for (const [tag, value] of list) {
      const encoded = ascii(value);
      u16(tag);
      u16(2);
      u32(encoded.length);
      u32(dataOffset);
      dataOffset += encoded.length;
      data.push(...encoded);
    }
  };
  bytes.push(0x4d, 0x4d);
  u16(42);
  u32(8);
  u16(ifd0.length + 1);
  entries(ifd0);
  u16(0x8769);
  u16(4);
  u32(1);
  u32(exifOffset);
  u32(0);
  u16(exif.length);
  entries(exif);
  u32(0);
  bytes.push(...data);

  const payload = [0x45, 0x78, 0x69, 0x66, 0, 0, ...bytes];
  const length = payload.length + 2;
  const jpeg = [0xff, 0xd8, 0xff, 0xe1, (length >> 8) & 255, length & 255, ...payload, 0xff, 0xd9];
  return new File([new Uint8Array(jpeg)], "photo.jpg", { type: "image/jpeg" });
}

describe("readExifDate", () => {
  const local = (y: number, mo: number, d: number, h: number, mi: number, s: number) =>
    new Date(y, mo - 1, d, h, mi, s).getTime();

  it.each([
    ["DateTimeOriginal first", { original: "2019:03:14 09:26:53", digitized: "2020:01:01 00:00:00", dateTime: "2021:01:01 00:00:00" }, local(2019, 3, 14, 9, 26, 53)],
    ["DateTimeDigitized without an original", { digitized: "2020:02:02 10:00:00", dateTime: "2021:01:01 00:00:00" }, local(2020, 2, 2, 10, 0, 0)],
    ["DateTime as the last resort", { dateTime: "2021:05:06 07:08:09" }, local(2021, 5, 6, 7, 8, 9)],
  ])("takes %s", async (_name, tags, expected) => {
    expect((await readExifDate(jpegWithDates(tags)))?.getTime()).toBe(expected);
  });

  it.each([
    ["no date tags", jpegWithDates({})],
    ["an invalid date", jpegWithDates({ original: "not a date at all" })],
    ["a file that is no image", new File([new Uint8Array([1, 2, 3, 4])], "x.jpg", { type: "image/jpeg" })],
  ])("gives null for %s", async (_name, file) => {
    expect(await readExifDate(file)).toBeNull();
  });
});

describe("photo files in the entry's folder", () => {
  let host: NodeHost;
  beforeEach(async () => {
    host = await installNodeHost();
  });
  afterEach(async () => {
    await host.dispose();
  });

  it("writes pending photos, reads one back, deletes one, then the whole folder", async () => {
    const root = desktopHandle(host.root);
    const folder = join(host.root, "entries", "2024", "2024-05-01_101500_ab12");
    await writePendingPhotos(root, "2024", "2024-05-01_101500_ab12", []);
    await expect(fs.stat(folder)).rejects.toThrow();

    await writePendingPhotos(root, "2024", "2024-05-01_101500_ab12", [
      { file: new File([new Uint8Array([0xff, 0xd8, 1])], "a.jpg"), filename: "photo_001.jpg" },
      { file: new File([new Uint8Array([0x89, 0x50])], "b.png"), filename: "photo_002.png" },
    ]);
    expect((await fs.readdir(folder)).sort()).toEqual(["photo_001.jpg", "photo_002.png"]);

    const url = await photoObjectUrl(root, "2024", "2024-05-01_101500_ab12", "photo_001.jpg");
    const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
    URL.revokeObjectURL(url);
    expect([...bytes]).toEqual([0xff, 0xd8, 1]);

    await deletePhoto(root, "2024", "2024-05-01_101500_ab12", "photo_001.jpg");
    await deletePhoto(root, "2024", "2024-05-01_101500_ab12", "photo_404.jpg");
    expect(await fs.readdir(folder)).toEqual(["photo_002.png"]);
    // A removal the host refuses is no success: the caller hears the host's reason.
    host.override("plugin:fs|remove", async () => {
      throw { message: "failed to remove photo_002.png: Permission denied", kind: "permission_denied" };
    });
    await expect(deletePhoto(root, "2024", "2024-05-01_101500_ab12", "photo_002.png")).rejects.toBe(
      "failed to remove photo_002.png: Permission denied",
    );
    host.override("plugin:fs|remove", null);
    expect(await fs.readdir(folder)).toEqual(["photo_002.png"]);

    await fs.mkdir(join(folder, "replays"));
    await deleteEntryAssets(root, "2024", "2024-05-01_101500_ab12");
    await expect(fs.stat(folder)).rejects.toThrow();
    await expect(photoObjectUrl(root, "2024", "2024-05-01_101500_ab12", "photo_002.png")).rejects.toBeDefined();
  });

  it("shows the photos it can read and skips, with a console line, one named past the system's limits or missing", async () => {
    const root = desktopHandle(host.root);
    const base = "2024-05-01_101500_ab12";
    await writePendingPhotos(root, "2024", base, [{ file: new File([new Uint8Array([1])], "a.jpg"), filename: "photo_001.jpg" }]);
    const huge = `${"p".repeat(200_000)}.jpg`;
    const lines: string[] = [];
    const warn = vi.spyOn(console, "warn").mockImplementation((line: string) => void lines.push(line));
    const urls = await readablePhotoUrls(root, "2024", base, ["photo_001.jpg", huge, "photo_404.jpg"]);
    warn.mockRestore();
    expect([...urls.keys()]).toEqual(["photo_001.jpg"]);
    urls.forEach((url) => URL.revokeObjectURL(url));
    expect(lines).toHaveLength(2);
    expect(lines[0]).toMatch(/^\[photos\] skipped "p{80}…" \(200004 characters\): /);
    expect(lines[0].length).toBeLessThan(600);
    expect(lines[1]).toMatch(/^\[photos\] skipped "photo_404\.jpg": /);
  });
});
