import { afterEach, describe, expect, it, vi } from "vitest";
import {
  dateFromFilename,
  entryFilename,
  entryYear,
  fileFrontMatterValue,
  frontMatterValue,
  markdownToPlain,
  newId,
  parseEntry,
  serializeEntry,
  toLocalIso,
  type Entry,
} from "./entryFormat";

// Node reads TZ afresh whenever it changes, so one run can check several zones.
function inZone<T>(zone: string, run: () => T): T {
  const previous = process.env.TZ;
  process.env.TZ = zone;
  try {
    return run();
  } finally {
    if (previous === undefined) delete process.env.TZ;
    else process.env.TZ = previous;
  }
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("toLocalIso", () => {
  const winter = new Date(Date.UTC(2024, 0, 15, 12, 0, 0, 7));
  const summer = new Date(Date.UTC(2024, 6, 15, 12, 0, 0, 250));
  it.each([
    ["UTC", winter, "2024-01-15T12:00:00.007+00:00"],
    ["Asia/Kolkata", winter, "2024-01-15T17:30:00.007+05:30"],
    ["America/St_Johns", winter, "2024-01-15T08:30:00.007-03:30"],
    ["America/St_Johns", summer, "2024-07-15T09:30:00.250-02:30"],
    ["Asia/Kolkata", new Date(Date.UTC(2023, 11, 31, 20, 0, 0, 0)), "2024-01-01T01:30:00.000+05:30"],
  ])("in %s writes %s as local time with its offset", (zone, date, expected) => {
    inZone(zone, () => {
      expect(toLocalIso(date)).toBe(expected);
      expect(new Date(toLocalIso(date)).getTime()).toBe(date.getTime());
    });
  });
});

describe("newId", () => {
  it("gives distinct version-4 UUIDs", () => {
    const ids = new Set(Array.from({ length: 50 }, newId));
    expect(ids.size).toBe(50);
    for (const id of ids) {
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    }
  });
});

const FULL_ENTRY: Entry = {
  id: "2f0c6a8e-6a43-4a4b-9d0e-7d3c1b2a9f10",
  created: "2024-05-01T10:15:00.000+05:30",
  modified: "2024-05-02T08:00:00.123+05:30",
  source: "inbox",
  photos: ["photo_001.jpg", "photo_002.png"],
  photo_date_extracted: false,
  video_frames: ["frame_001.jpg"],
  extra: ["mood: calm", "tags:", "  - rain", "  - tea"],
  body: "First line.\n\nSecond ==marked== line.  \n",
};

const FULL_TEXT = [
  "---",
  "id: 2f0c6a8e-6a43-4a4b-9d0e-7d3c1b2a9f10",
  "created: 2024-05-01T10:15:00.000+05:30",
  "modified: 2024-05-02T08:00:00.123+05:30",
  "source: inbox",
  "photos: [photo_001.jpg, photo_002.png]",
  "photo_date_extracted: false",
  "video_frames: [frame_001.jpg]",
  "mood: calm",
  "tags:",
  "  - rain",
  "  - tea",
  "---",
  "",
  "First line.\n\nSecond ==marked== line.  \n",
].join("\n");

describe("serializeEntry and parseEntry", () => {
  it("write every field in order and read them back unchanged", () => {
    expect(serializeEntry(FULL_ENTRY)).toBe(FULL_TEXT);
    expect(parseEntry(FULL_TEXT)).toEqual(FULL_ENTRY);
    expect(serializeEntry(parseEntry(FULL_TEXT))).toBe(FULL_TEXT);
  });

  it("write an empty photo list and leave unset optional fields out", () => {
    const entry: Entry = { ...FULL_ENTRY, photos: [], video_frames: [], body: "Hi" };
    delete entry.photo_date_extracted;
    delete entry.extra;
    const text = serializeEntry(entry);
    expect(text).toBe(
      "---\nid: 2f0c6a8e-6a43-4a4b-9d0e-7d3c1b2a9f10\ncreated: 2024-05-01T10:15:00.000+05:30\n" +
        "modified: 2024-05-02T08:00:00.123+05:30\nsource: inbox\nphotos: []\n---\n\nHi",
    );
    const read = parseEntry(text);
    expect(read).toEqual({ ...entry, video_frames: undefined });
    expect(Object.keys(read)).toEqual(["id", "created", "modified", "source", "photos", "body"]);
  });

  it.each(["Asia/Kolkata", "America/St_Johns"])("round-trip timestamps written in %s", (zone) => {
    inZone(zone, () => {
      const when = new Date(Date.UTC(2024, 2, 10, 5, 59, 59, 999));
      const entry: Entry = {
        id: newId(),
        created: toLocalIso(when),
        modified: toLocalIso(when),
        source: "written",
        photos: [],
        body: "Body",
      };
      const read = parseEntry(serializeEntry(entry));
      expect(read).toEqual(entry);
      expect(new Date(read.created).getTime()).toBe(when.getTime());
    });
  });

  it("read front matter of a file written with CR LF line ends, the body's line ends kept", () => {
    const text = FULL_TEXT.replace(/\n/g, "\r\n");
    const crlfBody = FULL_ENTRY.body.replace(/\n/g, "\r\n");
    expect(parseEntry(text)).toEqual({ ...FULL_ENTRY, body: crlfBody });
    expect(fileFrontMatterValue(text, "id")).toBe(FULL_ENTRY.id);
    expect(serializeEntry(parseEntry(text))).toBe(serializeEntry({ ...FULL_ENTRY, body: crlfBody }));
  });

  it.each([
    ["leading blank lines of the body go, trailing whitespace stays", "---\nid: x\n---\n\n\n  Body \n\n", "Body \n\n"],
    ["the closing mark may run straight into the body", "---\nid: x\n---Body", "Body"],
    ["only the first closing mark ends the block", "---\nid: x\n---\nA\n---\nB", "A\n---\nB"],
  ])("%s", (_name, text, body) => {
    const entry = parseEntry(text);
    expect(entry.id).toBe("x");
    expect(entry.body).toBe(body);
  });

  it.each([
    ["no front matter", "  Just words.\n\n"],
    ["an empty block", "---\n---\nJust words."],
    ["a block that never closes", "---\nid: x\nJust words."],
  ])("read %s as a fresh written entry", (_name, text) => {
    const before = Date.now();
    const entry = parseEntry(text);
    expect(entry.body).toBe(text.trim());
    expect(entry.source).toBe("written");
    expect(entry.photos).toEqual([]);
    expect(entry.id).toMatch(/^[0-9a-f-]{36}$/);
    for (const stamp of [entry.created, entry.modified]) {
      expect(stamp).toMatch(/Z$/);
      expect(new Date(stamp).getTime()).toBeGreaterThanOrEqual(before - 1);
    }
    expect(Object.keys(entry)).toEqual(["id", "created", "modified", "source", "photos", "body"]);
  });

  it.each([
    ["photo_date_extracted: true", { photo_date_extracted: true }],
    ["photo_date_extracted: yes", { photo_date_extracted: false }],
    ["photo_date_extracted:", { photo_date_extracted: false }],
    ["photos: [a.jpg, , b.jpg]", { photos: ["a.jpg", "b.jpg"] }],
    ["photos: a.jpg,b.jpg", { photos: ["a.jpg", "b.jpg"] }],
    ["photos: []\nvideo_frames: []", { photos: [], video_frames: undefined }],
    ["video_frames: [f1.jpg,f2.jpg]", { video_frames: ["f1.jpg", "f2.jpg"] }],
    ["source:", { source: "" }],
    // A key left empty by hand never borrows the next line's value.
    ["photos:\nsource: inbox", { photos: [], source: "inbox" }],
    ["id:\ncreated: 2024-01-01T00:00:00.000Z", { id: "", created: "2024-01-01T00:00:00.000Z" }],
  ])("read the block line %j", (lines, expected) => {
    const entry: Partial<Entry> = parseEntry(`---\n${lines}\n---\n\nBody`);
    for (const [key, value] of Object.entries(expected)) {
      if (value === undefined) expect(key in entry).toBe(false);
      else expect(entry[key as keyof Entry]).toEqual(value);
    }
    if (!lines.includes("photo_date_extracted")) expect("photo_date_extracted" in entry).toBe(false);
  });

  it("keep unknown keys with their indented lines, drop margin lines without a colon", () => {
    const block = [
      "id: x",
      "mood: calm",
      "tags:",
      "  - rain",
      "",
      "  - tea",
      "# a comment",
      "  under the comment",
      "- a bare item",
      "weather : wet",
    ].join("\n");
    const entry = parseEntry(`---\n${block}\n---\nBody`);
    expect(entry.extra).toEqual(["mood: calm", "tags:", "  - rain", "  - tea", "weather : wet"]);
    expect(serializeEntry(entry)).toContain("photos: []\nmood: calm\ntags:\n  - rain\n  - tea\nweather : wet\n---\n\nBody");
  });

  const blockOf = (text: string) => /^---\n([\s\S]*?)\n---/.exec(text)?.[1].split("\n") ?? [];

  // Each block is written back line for line: the lines the reader leaves alone are in the saved
  // block exactly as they stood, and what the reader took from the block reads the same again.
  it.each([
    ["a block list under photos", ["photos:", "  - a.jpg", "  - b.jpg"], { photos: [] }],
    ["a block list under video_frames", ["video_frames:", "  - f.jpg"], { video_frames: undefined }],
    ["a folded value under a known key", ["source: inbox", "  continued"], { source: "inbox" }],
    ["a block list under an unknown key", ["tags:", "  - rain", "    nested: deep"], {}],
    ["carriage returns inside lines", ["mood: calm\r", "note: a\rb"], {}],
    ["a key that starts with the closing mark", ["---Mbo: x", "  y"], {}],
  ])("keep %s through a save", (_name, lines, fields) => {
    const text = `---\n${lines.join("\n")}\nid: x\n---\n\nBody`;
    const entry = parseEntry(text);
    for (const [key, value] of Object.entries(fields)) expect(entry[key as keyof Entry]).toEqual(value);
    const saved = serializeEntry({ ...entry, body: "Edited" });
    const block = blockOf(saved);
    for (const line of lines) expect(block).toContain(line);
    expect(block.join("\n")).toContain(lines.join("\n"));
    expect(parseEntry(saved)).toEqual({ ...entry, body: "Edited" });
  });

  it("keep the names of a block list when the entry's own photos change", () => {
    const entry = parseEntry("---\nid: x\nphotos:\n  - a.jpg\n  - b.jpg\n---\n\nBody");
    const saved = parseEntry(serializeEntry({ ...entry, photos: ["photo_001.jpg"] }));
    expect(saved.photos).toEqual(["a.jpg", "b.jpg", "photo_001.jpg"]);
    expect(saved.extra).toBeUndefined();
  });

  it("keep every carriage return of the body as it stands", () => {
    const body = "a\r\r\nb\rc\r\n";
    expect(parseEntry(`---\nid: x\n---\n\n${body}`).body).toBe(body);
    expect(parseEntry(`---\r\nid: x\r\n---\r\n${body}`).body).toBe(body);
    expect(parseEntry(`---\r\nid: x\r\nmood: a\r\r\n---\r\nB`).extra).toEqual(["mood: a\r"]);
  });

  const PIECES = [
    "---", "\n", "\n", "\r\n", "\r", "\r\r\n", " ", "  ", "\t", ":", "-", "- ", "[", "]", ",", "#",
    "id: x", "id:", "created: 2024-01-01T00:00:00.000Z", "modified:", "source: inbox", "photos:",
    "photos: [a.jpg, b.jpg]", "  - a.jpg", "video_frames: [f]", "video_frames:", "photo_date_extracted: true",
    "photo_date_extracted: yes", "mood: calm", "tags:", "---Mbo: 1", "---Mbo", "Body", "==m==",
  ];

  it("read every text the same way again once it has been saved", () => {
    let state = 22;
    const next = () => {
      state = (state * 1103515245 + 12345) & 0x7fffffff;
      return state / 0x80000000;
    };
    for (let round = 0; round < 4000; round++) {
      let text = next() < 0.8 ? (next() < 0.7 ? "---\n" : "---\r\n") : "";
      const parts = 1 + Math.floor(next() * 24);
      for (let i = 0; i < parts; i++) text += PIECES[Math.floor(next() * PIECES.length)];
      const once = parseEntry(text);
      expect(parseEntry(serializeEntry(once)), JSON.stringify(text)).toEqual(once);
    }
  });
});

describe("frontMatterValue", () => {
  it.each([
    ["id: abc", "id", "abc"],
    ["id:   abc  ", "id", "abc"],
    ["xid: no\nid: yes", "id", "yes"],
    [" id: indented", "id", undefined],
    ["ID: upper", "id", undefined],
    ["id: first\nid: second", "id", "first"],
    ["id:\nnext: line", "id", ""],
    ["a.b: dotted", "a.b", "dotted"],
  ])("in %j, %s reads %j", (block, key, expected) => {
    expect(frontMatterValue(block, key)).toBe(expected);
  });

  it("fileFrontMatterValue is undefined for a file without front matter", () => {
    expect(fileFrontMatterValue("id: abc\nBody", "id")).toBeUndefined();
    expect(fileFrontMatterValue("---\nsource: inbox\n---\n", "id")).toBeUndefined();
    expect(fileFrontMatterValue("---\nsource: inbox\n---\n", "source")).toBe("inbox");
  });
});

describe("entryFilename and entryYear", () => {
  it.each(["Asia/Kolkata", "America/St_Johns"])("name a file from local time in %s", (zone) => {
    inZone(zone, () => {
      const created = toLocalIso(new Date(2024, 2, 3, 9, 5, 7));
      expect(entryFilename(created, "ab12")).toBe("2024-03-03_090507_ab12.md");
      expect(entryFilename(created)).toMatch(/^2024-03-03_090507_[0-9a-f]{4}\.md$/);
      // A UTC timestamp names the file by the local time it stands for.
      const newYearUtc = "2023-12-31T23:00:00.000Z";
      const localYear = String(new Date(newYearUtc).getFullYear());
      expect(entryYear(newYearUtc)).toBe(localYear);
      expect(entryFilename(newYearUtc, "0000").slice(0, 4)).toBe(localYear);
    });
  });

  it.each([
    [0, "0000"],
    [0.5, "7fff"],
    [0.9999999, "fffe"],
  ])("draw the suffix from a random %d as %s", (random, suffix) => {
    vi.spyOn(Math, "random").mockReturnValue(random);
    expect(entryFilename("2024-03-03T09:05:07.000+00:00")).toMatch(new RegExp(`_${suffix}\\.md$`));
  });

  it("refuse a timestamp that is no time", () => {
    expect(() => entryFilename("yesterday-ish")).toThrow(/yesterday-ish/);
    expect(() => entryYear("")).toThrow();
  });
});

describe("dateFromFilename", () => {
  it.each([
    ["2024-03-03.md", [2024, 2, 3, 12, 0, 0]],
    ["2024-03-03_090507_ab12.md", [2024, 2, 3, 9, 5, 7]],
    ["2024-03-03 235959 notes.md", [2024, 2, 3, 23, 59, 59]],
    ["2024-03-03_0905.md", [2024, 2, 3, 12, 0, 0]],
    ["2024-02-29_000000.md", [2024, 1, 29, 0, 0, 0]],
  ])("read %s as local time", (name, parts) => {
    const [y, m, d, h, min, s] = parts;
    expect(dateFromFilename(name)).toBe(toLocalIso(new Date(y, m, d, h, min, s)));
  });

  it.each([
    "2024-03-03_240000.md",
    "2024-03-03_236000.md",
    "2024-03-03_235960.md",
    "2024-02-30.md",
    "2023-02-29.md",
    "2024-13-01.md",
    "0099-01-01.md",
    "notes-2024-03-03.md",
    "24-03-03.md",
  ])("give null for %s", (name) => {
    expect(dateFromFilename(name)).toBeNull();
  });
});

describe("markdownToPlain", () => {
  it("reduce a heading and a marked-up line to their words", () => {
    expect(
      markdownToPlain("# The day\n\nA **bold** and ==marked== day at [the lake](https://lake.example/x)."),
    ).toBe("The day\nA bold and marked day at the lake.");
  });

  it.each([
    ["images go with their alternative text", "Before ![a cat](cat.jpg) after", "Before  after"],
    ["notes go, references and definitions", "Rain.[^2024-05-01]\n\n[^2024-05-01]: cold", "Rain."],
    ["thematic breaks go", "One\n\n- - -\n\nTwo\n***\nThree", "One\nTwo\nThree"],
    ["list markers go", "- milk\n+ eggs\n  - tea\n1. first\n12. twelfth", "milk\neggs\ntea\nfirst\ntwelfth"],
    ["quote marks go at the start of a line", "> Quoted\n> > deeper\n>   spaced", "Quoted\ndeeper\n  spaced"],
    ["a heading inside a quote loses both marks", "> ## Heading", "Heading"],
    ["escapes resolve and hard breaks go", "1\\. not a list\\\nnext \\# line", "1. not a list\nnext # line"],
    ["bare addresses go", "see https://example.com/a?b=c now", "see  now"],
    ["code and strike marks go", "`code` ~~gone~~ snake_case", "code gone snakecase"],
    // Characters that are marks only at the start of a line are the writer's own elsewhere.
    ["a hash inside a line stays", "C# is fun, issue # 5 too", "C# is fun, issue # 5 too"],
    ["a greater-than sign inside a line stays", "a > b holds", "a > b holds"],
    ["a hashtag without a blank is no heading", "#journal today", "#journal today"],
  ])("%s", (_name, markdown, plain) => {
    expect(markdownToPlain(markdown)).toBe(plain);
  });
});
