import { describe, expect, it } from "vitest";
import { serializeEntry, parseEntry } from "../journal/entryFormat";
import {
  cleanDayOneText,
  convertDayOneEntry,
  dayOneExtraLines,
  isDayOneRecord,
  parseDayOneExport,
  resolveMomentRefs,
  type DayOneEntry,
} from "./dayOneFormat";
import { buildPhotoTargets, buildVideoTargets, countDayOneMedia, sniffImage } from "./dayOneMedia";

const UUID = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";

describe("Day One text", () => {
  it.each([
    ["line end\\\nnext", "line end\nnext"],
    ["ends in a backslash\\", "ends in a backslash"],
    ["a \\*star\\* and a\\.dot", "a *star* and a.dot"],
    ["one\n\n\n\ntwo", "one\n\ntwo"],
    ["  padded  ", "padded"],
  ])("cleanDayOneText(%j)", (text, expected) => {
    expect(cleanDayOneText(text)).toBe(expected);
  });

  it("points known references at their files and drops the others", () => {
    const text = "Hi\n\n![](dayone-moment://ABCD-EF01)\n\n\n![x](DayOne-Moment:/video/9999)\n\n![pic](dayone-moment:/photo/ab-cd)\nend";
    expect(resolveMomentRefs(text, new Map([["abcdef01", "photo_001.jpg"], ["abcd", "photo_002.jpg"]]))).toBe(
      "Hi\n\n![](photo_001.jpg)\n\n![pic](photo_002.jpg)\nend",
    );
  });

  it("keeps the metadata as front-matter lines, each on its own line whatever the export holds", () => {
    const e: DayOneEntry = {
      uuid: UUID,
      creationDate: "2024-01-01T00:00:00Z",
      tags: ["a", "b"],
      location: { placeName: "place", country: "country", latitude: 51.5, longitude: -0.12 },
      weather: { conditionsDescription: "Sunny", temperatureCelsius: 21.5 },
      timeZone: "zone",
      starred: true,
    };
    expect(dayOneExtraLines(e)).toEqual([
      "tags: [a, b]",
      "location: place, country",
      "coordinates: 51.5, -0.12",
      "weather: Sunny, 22°C",
      "time_zone: zone",
      "starred: true",
    ]);
    const hostile: DayOneEntry = {
      uuid: UUID,
      text: "body",
      creationDate: "2024-01-01T00:00:00Z",
      tags: ["x\nsource: written"],
      location: { placeName: "p\r\nid: stolen" },
      weather: { conditionsDescription: "w\u2028photos: [../../x]" },
      timeZone: "z\n---\nbody",
    };
    const entry = convertDayOneEntry(hostile)!.entry;
    const parsed = parseEntry(serializeEntry(entry));
    expect([parsed.id, parsed.source, parsed.photos, parsed.body]).toEqual([UUID.toLowerCase(), "dayone-import", [], "body"]);
    expect(parsed.extra).toHaveLength(4);
    expect(dayOneExtraLines({ uuid: UUID, creationDate: "x" })).toBeUndefined();
  });
});

describe("convertDayOneEntry", () => {
  const base = { uuid: UUID, creationDate: "2024-05-01T10:00:00Z" };

  it("makes an entry with the export's id, UTC dates and a stable file name", () => {
    const converted = convertDayOneEntry({ ...base, text: "Hello \\!", modifiedDate: "2024-05-02T10:00:00+02:00" })!;
    expect(converted.entry).toMatchObject({
      id: UUID.toLowerCase(),
      created: "2024-05-01T10:00:00.000Z",
      modified: "2024-05-02T08:00:00.000Z",
      source: "dayone-import",
      body: "Hello !",
    });
    expect(converted.filename).toMatch(/^\d{4}-\d{2}-\d{2}_\d{6}_0a1b\.md$/);
    expect(converted.year).toBe(converted.filename.slice(0, 4));
  });

  it.each([
    ["only a media reference", { ...base, text: "![](dayone-moment://ABCD)" }],
    ["an id that could reach a path or a line", { ...base, text: "x", uuid: "../../etc\nid: 1" }],
  ])("gives none for %s", (_label, e) => {
    expect(convertDayOneEntry(e as DayOneEntry)).toBeNull();
  });

  it("fails on an unreadable creation date", () => {
    expect(() => convertDayOneEntry({ ...base, text: "x", creationDate: "yesterday-ish" })).toThrow(/creation date/);
  });

  it("parses only exports with an entries list", () => {
    expect(parseDayOneExport('{"entries":[{"uuid":"a"}, 3]}')).toEqual([{ uuid: "a" }]);
    expect(() => parseDayOneExport('{"metadata":{}}')).toThrow();
    expect(() => parseDayOneExport("not json")).toThrow();
  });

  it.each([
    [{ id: UUID.toLowerCase(), source: "written" }, true],
    [{ id: "x", source: "dayone-import" }, true],
    [{ id: "myownentry", source: "written" }, false],
    [{ id: "2f1c7e2a-1111-4b5e-9c3d-8f8e0c0a1b2c", source: "inbox" }, false],
  ])("isDayOneRecord(%j) is %s", (meta, expected) => {
    expect(isDayOneRecord(meta)).toBe(expected);
  });
});

describe("media targets", () => {
  const photo = (md5: string, type: string, identifier = md5.toUpperCase()) => ({ identifier, md5, type });
  const entries: DayOneEntry[] = [
    {
      uuid: "E1",
      creationDate: "2024-01-01",
      photos: [photo("v1", "mov"), photo("A1", "public.jpeg"), photo("h1", "public.heic")],
      videos: [{ identifier: "V1", md5: "V1", type: "com.apple.quicktime-movie" }, { identifier: "V2", md5: "AB", type: "public.mpeg-4" }],
    },
    { uuid: "E2", creationDate: "2024-01-02", photos: [photo("a1", "jpeg", "other"), { identifier: "x", fileName: "IMG.PNG", type: "png" }] },
    { uuid: "E3", creationDate: "2024-01-03", photos: [{ identifier: "y", fileName: "img.png", type: "png" }] },
  ];

  it("keys photos by lower-case md5 and identifier with their extension aliases, sharing a file between entries", () => {
    const targets = buildPhotoTargets(entries);
    const jpeg = targets.get("a1.jpeg")!;
    expect(targets.get("a1.jpg")).toEqual(jpeg);
    expect(jpeg.map((t) => [t.entryUuid, t.photoIndex, t.ext])).toEqual([
      ["E1", 2, "jpg"],
      ["E2", 1, "jpg"],
    ]);
    expect(targets.get("h1.heif")![0]).toMatchObject({ isHeic: true, ext: "jpg", photoIndex: 3 });
    expect(targets.has("v1.mov")).toBe(false);
    // One file name in two entries, but two different photos: the first keeps it.
    expect(targets.get("img.png")!.map((t) => t.entryUuid)).toEqual(["E2"]);
  });

  it("keys videos by lower-case md5 and counts videos as videos", () => {
    const videos = buildVideoTargets(entries);
    expect(videos.get("ab.mpeg-4")?.[0].mimeType).toBe("video/mpeg-4");
    expect(buildVideoTargets([{ uuid: "E", creationDate: "", videos: [{ identifier: "I", md5: "MD", type: "quicktime" }] }]).get("md.qt")?.[0])
      .toMatchObject({ mimeType: "video/quicktime", entryUuid: "E" });
    expect(countDayOneMedia(entries)).toEqual({ photos: 5, videos: 2 });
  });

  it.each([
    [[0xff, 0xd8, 0xff, 0xe0], "jpg"],
    [[0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "png"],
    [[0, 0, 0, 24, ...Array.from("ftypheic", (c) => c.charCodeAt(0))], "heic"],
    [Array.from("<svg onload=x>", (c) => c.charCodeAt(0)), null],
  ])("sniffs %j as %s", (bytes, kind) => {
    expect(sniffImage(new Uint8Array(bytes))).toBe(kind);
  });
});
