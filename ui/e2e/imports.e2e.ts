// The Day One import in the real program: an export chosen in Settings becomes entries that the
// Timeline lists and whose photos the Entry view shows, with the engine's own HEIC conversion and
// video decoding (a photo labelled JPEG that is HEIC, a real movie whose first frame is kept, and
// a video that cannot be decoded).
import { mkdir, mkdtemp, readFile, readdir, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { By, Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { inPage, screenshot, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";
import { dayOneFixture, FIXTURE_IDS } from "../imports/testing/dayOneFixture";
import { mjpegMovie } from "../imports/testing/mjpegMovie";
import { buildZip, text } from "../imports/testing/zipFixture";

const fixture = (name: string) => fileURLToPath(new URL(`./fixtures/${name}`, import.meta.url));
const heicFixture = fixture("photo.heic");

// The width and height of a baseline or progressive JPEG, from its frame header.
function jpegSize(bytes: Uint8Array): [number, number] | null {
  for (let at = 2; at + 9 < bytes.length; ) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1];
    if (marker === 0xc0 || marker === 0xc2) return [(bytes[at + 7] << 8) | bytes[at + 8], (bytes[at + 5] << 8) | bytes[at + 6]];
    at += 2 + ((bytes[at + 2] << 8) | bytes[at + 3]);
  }
  return null;
}

describe("Day One import", () => {
  let session: NimbrelSession;
  let journal: string;

  const count = (selector: string) =>
    inPage<number>(session, `async (load, selector) => document.querySelectorAll(selector).length`, selector);
  const pageText = () => inPage<string>(session, `async () => document.body.innerText`);
  const chord = async (key: string) =>
    (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(Key.CONTROL, key));
  // Images of the open view that the engine decoded, with their sizes.
  const shownImages = () =>
    inPage<Array<[number, number]>>(
      session,
      `async () => Array.from(document.querySelectorAll(".app__main img"))
        .filter((img) => img.complete && img.naturalWidth > 0)
        .map((img) => [img.naturalWidth, img.naturalHeight])`,
    );

  // How far the pixels of a JPEG spread around their mean brightness, as the engine decodes it:
  // 0 for a blank picture.
  const brightnessSpread = (jpeg: Uint8Array) =>
    inPage<number>(
      session,
      `async (load, base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/jpeg" }));
        const canvas = document.createElement("canvas");
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        const g = canvas.getContext("2d");
        g.drawImage(bitmap, 0, 0);
        const data = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
        let sum = 0, squares = 0;
        for (let i = 0; i < data.length; i += 4) {
          const light = (data[i] + data[i + 1] + data[i + 2]) / 3;
          sum += light;
          squares += light * light;
        }
        const n = data.length / 4;
        return Math.sqrt(squares / n - (sum / n) ** 2);
      }`,
      Buffer.from(jpeg).toString("base64"),
    );

  // Chooses the export in the Settings page's Day One section and waits for the final message.
  const importInSettings = async (exportPath: string): Promise<string> => {
    const input = await session.driver.findElement(By.css('#settings-dayone input[type="file"]'));
    // The chooser's own dialog is native; WebDriver hands the file to the input instead.
    await session.driver.executeScript("arguments[0].hidden = false", input);
    await input.sendKeys(exportPath);
    return waitUntil(
      async () => {
        const text = await pageText();
        return text.includes("Done —") || text.includes("failed:") ? text : undefined;
      },
      "the import to finish",
      120_000,
    );
  };

  beforeAll(async () => {
    journal = join(await mkdtemp(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-imports-")), "Journal");
    await mkdir(journal, { recursive: true });
    session = await startNimbrel({ settings: { rootPath: journal } });
    await waitUntil(async () => (await count(".app__main > *")) > 0 || undefined, "the program to open");
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("imports an export chosen in Settings; the Timeline lists its entries and each shows its photos", async () => {
    // A JPEG made by the engine itself, and a Motion-JPEG movie of it.
    const jpegBase64 = await inPage<string>(
      session,
      `async () => {
        const canvas = document.createElement("canvas");
        canvas.width = 64;
        canvas.height = 48;
        const g = canvas.getContext("2d");
        g.fillStyle = "#2a7"; g.fillRect(0, 0, 64, 48);
        g.fillStyle = "#fff"; g.fillRect(8, 8, 24, 16);
        const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", 0.9));
        let text = "";
        for (const byte of new Uint8Array(await blob.arrayBuffer())) text += String.fromCharCode(byte);
        return btoa(text);
      }`,
    );
    const jpeg = new Uint8Array(Buffer.from(jpegBase64, "base64"));
    const members = dayOneFixture({
      walkPhoto: jpeg,
      walkVideo: mjpegMovie(jpeg, 64, 48),
      walkVideoType: "mov",
      labelledHeic: jpeg,
      labelledJpeg: new Uint8Array(await readFile(heicFixture)),
    });
    const exportPath = join(session.home, "Day One export.zip");
    await writeFile(exportPath, buildZip(members));

    await chord(",");
    await waitUntil(async () => (await count("#settings-dayone")) === 1 || undefined, "the Settings page");
    const done = await importInSettings(exportPath);
    expect(done).toContain("Done — 4 entries, 3/3 photos, 1/2 video frames.");
    expect(done).toContain("1 video frames failed to write.");

    await chord("2");
    await waitUntil(async () => (await count(".timeline-view")) === 1 || undefined, "the Timeline");
    const previews = await inPage<string[]>(
      session,
      `async () => Array.from(document.querySelectorAll(".entry-card__preview"), (p) => p.textContent)`,
    );
    expect(previews).toEqual(
      expect.arrayContaining([
        expect.stringContaining("From the second document"),
        expect.stringContaining("Broken video"),
        expect.stringContaining("Two photos"),
        expect.stringContaining("Morning walk by the river."),
      ]),
    );
    expect(await count('[aria-label="Has photos"]')).toBe(2);
    await screenshot(session, "imports-timeline");

    // The walk: its photo and its video's first frame; the other: a copied JPEG and a converted HEIC.
    for (const [preview, expectedImages] of [
      ["Morning walk", 2],
      ["Two photos", 2],
    ] as const) {
      await (await session.driver.findElement(By.xpath(`//article[.//p[contains(., "${preview}")]]`))).click();
      const images = await waitUntil(
        async () => {
          const shown = await shownImages();
          return shown.length >= expectedImages ? shown : undefined;
        },
        `the photos of "${preview}"`,
        60_000,
      );
      expect(images.every(([width, height]) => width > 0 && height > 0)).toBe(true);
      await screenshot(session, `imports-entry-${preview.split(" ")[0].toLowerCase()}`);
      await chord("2");
      await waitUntil(async () => (await count(".timeline-view")) === 1 || undefined, "the Timeline again");
    }

    const index = JSON.parse(await readFile(join(journal, "meta", "index.json"), "utf8")) as {
      metas: Array<{ id: string; filename: string }>;
    };
    const walk = index.metas.find((meta) => meta.id === FIXTURE_IDS.walk.toLowerCase())!;
    const folder = join(journal, "entries", walk.filename.replace(/\.md$/, ""));
    expect((await readdir(folder)).sort()).toEqual(["photo_002.jpg", "photo_003.jpg"]);
    const frame = await readFile(join(folder, "photo_003.jpg"));
    expect([frame[0], frame[1]]).toEqual([0xff, 0xd8]);
    // The movie's picture, a white block on green, not a blank canvas.
    expect(await brightnessSpread(frame)).toBeGreaterThan(10);
  });

  // A real phone video from a public Day One export (2.8 MB, H.264 High at level 4.0 with
  // B-frames, AAC sound, its index after the samples), larger than the engine's 2 MiB download
  // buffer; and two seconds each made with ffmpeg: the same H.264 profile in MP4, and HEVC tagged
  // hvc1 in a QuickTime movie, all 1920x1080, as phones record them.
  it("keeps the first frame of a real Day One H.264 High 1080p video, of a smaller one and of an HEVC one", async () => {
    const videos = [
      { uuid: "1111000000000000000000000000000A", md5: "h264md5", type: "mp4", file: "video-h264-high-1080p.mp4" },
      { uuid: "2222000000000000000000000000000B", md5: "hevcmd5", type: "mov", file: "video-hevc-1080p.mov" },
      { uuid: "3333000000000000000000000000000C", md5: "dayonemd5", type: "mp4", file: "day-one-video-h264-high-1080p.mp4" },
    ];
    const journalDocument = {
      entries: videos.map((video, i) => ({
        uuid: video.uuid,
        text: `Video ${video.type}\n\n![](dayone-moment:/video/V${i})`,
        creationDate: `2024-07-0${i + 1}T10:00:00Z`,
        videos: [{ identifier: `V${i}`, md5: video.md5, type: video.type }],
      })),
    };
    const exportPath = join(session.home, "Day One videos.zip");
    await writeFile(
      exportPath,
      buildZip([
        { name: "Journal.json", data: text(JSON.stringify(journalDocument)), method: 8 },
        ...(await Promise.all(
          videos.map(async (video) => ({
            name: `videos/${video.md5}.${video.type}`,
            data: new Uint8Array(await readFile(fixture(video.file))),
            method: 0,
          })),
        )),
      ]),
    );

    await chord(",");
    await waitUntil(async () => (await count("#settings-dayone")) === 1 || undefined, "the Settings page");
    const done = await importInSettings(exportPath);
    expect(done).toContain("Done — 3 entries, 3/3 video frames.");
    expect(done).not.toContain("failed");

    const index = JSON.parse(await readFile(join(journal, "meta", "index.json"), "utf8")) as {
      metas: Array<{ id: string; filename: string }>;
    };
    for (const video of videos) {
      const meta = index.metas.find((m) => m.id === video.uuid.toLowerCase())!;
      const frame = new Uint8Array(await readFile(join(journal, "entries", meta.filename.replace(/\.md$/, ""), "photo_001.jpg")));
      expect([video.file, jpegSize(frame)]).toEqual([video.file, [1920, 1080]]);
      expect(await brightnessSpread(frame), video.file).toBeGreaterThan(10);
    }
  });
});
