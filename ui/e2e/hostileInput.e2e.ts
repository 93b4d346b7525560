// Outside input at its extremes in the real program: a link of 300,000 characters Ctrl-clicked, a
// photo name of 200,000, an index record naming a file of 200,000 characters and one naming a
// FIFO, a NUL byte in a path sent from the page, remote video and audio in an entry, and a stored
// journal path 100,000 folders deep. Each ends in a message or a skipped item with a console
// line, and the program stays up and answers.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdir, mkdtemp, writeFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  callHost,
  inPage,
  isProgramRunning,
  openedLinks,
  startNimbrel,
  waitUntil,
  type NimbrelSession,
} from "../driver/nimbrel";

const runDir = () => process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir();

interface Seed {
  id: string;
  name: string;
  preview: string;
  body?: string;
  photos?: string[];
}

const LONG_PHOTO = `${"p".repeat(200_000)}.jpg`;
const LONG_LINK = `https://example.org/?q=${"a".repeat(300_000)}`;
const SHORT_LINK = "https://example.org/short";

function fileText(seed: Seed, created: string): string {
  const photos = seed.photos ?? [];
  return `---\nid: ${seed.id}\ncreated: ${created}\nmodified: ${created}\nsource: written\nphotos: [${photos.join(", ")}]\n---\n\n${seed.body ?? ""}`;
}

describe("hostile input in the real program", () => {
  let session: NimbrelSession;
  let journal: string;
  let server: Server;
  let mediaRequests = 0;
  let mediaOrigin = "";

  const count = (selector: string) =>
    inPage<number>(session, `async (load, selector) => document.querySelectorAll(selector).length`, selector);
  const chord = async (key: string) => (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(Key.CONTROL, key));
  const toTimeline = async () => {
    await chord("2");
    await waitUntil(async () => (await count(".timeline-view")) === 1 || undefined, "the Timeline");
  };
  const openCard = async (preview: string) => {
    await toTimeline();
    const card = await session.driver.findElement({ xpath: `//article[.//p[text()="${preview}"]]` });
    await session.driver.executeScript("arguments[0].scrollIntoView({block:'center'})", card);
    await card.click();
  };
  // Console lines from here on, kept in the page.
  const watchConsole = () =>
    inPage(
      session,
      `async () => {
        window.__lines = [];
        for (const method of ["warn", "error"]) {
          const original = console[method].bind(console);
          console[method] = (...args) => { window.__lines.push(args.map(String).join(" ")); original(...args); };
        }
      }`,
    );
  const consoleLine = (prefix: string) =>
    waitUntil(
      async () => (await inPage<string[]>(session, "async () => window.__lines")).find((line) => line.startsWith(prefix)),
      `a console line ${prefix}`,
    );
  const answers = async () => expect(await inPage<number>(session, "async () => 1 + 1")).toBe(2);

  beforeAll(async () => {
    server = createServer((_request, response) => {
      mediaRequests++;
      response.writeHead(404).end();
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    const address = server.address();
    mediaOrigin = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;

    journal = join(await mkdtemp(join(runDir(), "nimbrel-hostile-")), "Journal");
    const year = join(journal, "entries", "2024");
    await mkdir(year, { recursive: true });
    const seeds: Seed[] = [
      { id: "link", name: "2024-06-01_080000_0001.md", preview: "Long link", body: `A [long link](${LONG_LINK}) and a [short one](${SHORT_LINK}).` },
      {
        id: "photo",
        name: "2024-06-02_080000_0002.md",
        preview: "Long photo name",
        photos: ["photo_001.png", LONG_PHOTO],
        body: `Two photos.\n\n![](photo_001.png)\n\n![](${LONG_PHOTO})`,
      },
      {
        id: "media",
        name: "2024-06-03_080000_0003.md",
        preview: "Remote media",
        body: [
          "Media from elsewhere.",
          `<video src="${mediaOrigin}/v.mp4" poster="${mediaOrigin}/p.jpg" autoplay preload="auto"></video>`,
          `<video controls><source src="${mediaOrigin}/v.webm"><track src="${mediaOrigin}/c.vtt"></video>`,
          `<audio src="${mediaOrigin}/a.mp3" autoplay></audio>`,
          `<audio controls><source src="${mediaOrigin}/a.ogg"></audio>`,
          "The end of the entry.",
        ].join("\n\n"),
      },
      // Named in the index only: the one file name is past the system's limit, the other is a FIFO.
      { id: "long-name", name: `${"n".repeat(200_000)}.md`, preview: "Long file name" },
      { id: "fifo", name: "2024-06-05_080000_fifo.md", preview: "A FIFO" },
    ];
    const records = seeds.map((seed, at) => {
      const created = new Date(Date.UTC(2024, 5, 1 + at, 8)).toISOString();
      return { seed, created, record: { id: seed.id, filename: `2024/${seed.name}`, created, modified: created, source: "written", preview: seed.preview, hasPhotos: !!seed.photos } };
    });
    for (const { seed, created } of records.slice(0, 3)) await writeFile(join(year, seed.name), fileText(seed, created));
    const photoFolder = join(year, "2024-06-02_080000_0002");
    await mkdir(photoFolder);
    // A 1x1 PNG.
    await writeFile(
      join(photoFolder, "photo_001.png"),
      Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==", "base64"),
    );
    execFileSync("mkfifo", [join(year, "2024-06-05_080000_fifo.md")]);
    await mkdir(join(journal, "meta"));
    // Without highlights, so that start-up reads every file to fill them in.
    await writeFile(join(journal, "meta", "index.json"), JSON.stringify({ version: 2, metas: records.map((r) => r.record) }));
    session = await startNimbrel({ settings: { rootPath: journal } });
    await waitUntil(async () => (await count(".app__main > *")) > 0 || undefined, "the program to open the journal");
  });

  afterAll(async () => {
    await session?.stop();
    await new Promise((resolve) => server?.close(resolve));
  });

  it.each([
    ["a file name of 200,000 characters", "Long file name"],
    ["a FIFO", "A FIFO"],
  ])("opens past an index record naming %s, and shows that entry as failed", async (_what, preview) => {
    await openCard(preview);
    await waitUntil(async () => (await count(".entry-view__error")) === 1 || undefined, "the failed-load screen");
    expect(isProgramRunning(session)).toBe(true);
    await answers();
  });

  it("shows an entry's readable photo and skips one named with 200,000 characters", async () => {
    await watchConsole();
    await openCard("Long photo name");
    await waitUntil(async () => (await count('.entry-view__content img[src^="blob:"]')) === 1 || undefined, "the readable photo");
    expect(await consoleLine("[photos] skipped")).toMatch(/\(200004 characters\)/);
    expect(isProgramRunning(session)).toBe(true);
  });

  it("refuses a Ctrl-clicked link of 300,000 characters with a console line, and opens a short one", async () => {
    await watchConsole();
    await openCard("Long link");
    await waitUntil(async () => (await count(".entry-view__content a")) === 2 || undefined, "the entry's links");
    const [long, short] = await session.driver.findElements({ css: ".entry-view__content a" });
    const before = openedLinks(session).length;
    await session.driver.actions().keyDown(Key.CONTROL).click(long).keyUp(Key.CONTROL).perform();
    expect(await consoleLine("[links] could not open")).toMatch(/longer than/);
    expect(isProgramRunning(session)).toBe(true);
    await session.driver.actions().keyDown(Key.CONTROL).click(short).keyUp(Key.CONTROL).perform();
    await waitUntil(() => openedLinks(session).length > before || undefined, "the short link to be opened");
    expect(openedLinks(session).slice(before)).toEqual([SHORT_LINK]);
  });

  it("shows no video or audio from the network and fetches nothing for them", async () => {
    await openCard("Remote media");
    await waitUntil(async () => (await count(".entry-view__content p")) >= 2 || undefined, "the entry to render");
    expect(await count(".entry-view__content video, .entry-view__content audio, .entry-view__content source, .entry-view__content track")).toBe(0);
    // Our own request to the same server, sent after the entry showed, is answered after any the
    // entry could have started.
    await fetch(`${mediaOrigin}/sentinel`);
    expect(mediaRequests).toBe(1);
  });

  it("refuses a path holding a NUL byte sent from the page, without cutting the name", async () => {
    const exists = await callHost(session, "plugin:fs|exists", { path: "/etc/hostname\u0000.md" });
    expect(exists.status).not.toBe(200);
    expect(exists.body).toMatch(/NUL/);
    const made = await callHost(session, "plugin:fs|mkdir", { path: `${journal}/x.md\u0000.png`, options: { recursive: true } });
    expect(made.status).not.toBe(200);
    expect(existsSync(join(journal, "x.md"))).toBe(false);
    await answers();
  });
});

describe("a stored journal path 100,000 folders deep", () => {
  let session: NimbrelSession;

  afterAll(async () => {
    await session?.stop();
  });

  it("starts at the folder choice and stays up", async () => {
    const deep = join(runDir(), "nimbrel-deep") + "/a".repeat(100_000);
    session = await startNimbrel({ settings: { rootPath: deep } });
    await waitUntil(
      async () => (await inPage<number>(session, `async () => document.querySelectorAll(".folder-setup").length`)) === 1 || undefined,
      "the folder choice",
    );
    expect(isProgramRunning(session)).toBe(true);
  });
});
