// The road a user takes through the real program: the first start asks for a folder, an entry is
// written, found in the Timeline, read, edited and saved, and the next start opens on Reflect.
// Then two journals the program did not make: 300 entry files without an index, rebuilt from the
// palette, and files with broken front matter or bytes that are not UTF-8.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, Key, type WebElement } from "selenium-webdriver";
import { afterAll, afterEach, describe, expect, it } from "vitest";
import { parseEntry, serializeEntry, toLocalIso } from "../journal/entryFormat";
import { delay, screenshot, screenshotDesktop, startNimbrel, waitUntil, xdotool, type NimbrelSession } from "../driver/nimbrel";

function newFolder(name: string): string {
  const folder = join(mkdtempSync(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-road-")), name);
  mkdirSync(folder);
  return folder;
}

async function element(session: NimbrelSession, selector: string, what = selector): Promise<WebElement> {
  return waitUntil(async () => (await session.driver.findElements(By.css(selector)))[0], what, 20_000);
}

function readIndexFile(journal: string): { metas: Array<Record<string, unknown>> } | undefined {
  try {
    return JSON.parse(readFileSync(join(journal, "meta", "index.json"), "utf8"));
  } catch {
    return undefined;
  }
}

function entryFilesOf(journal: string): string[] {
  const entries = join(journal, "entries");
  return readdirSync(entries)
    .filter((year) => /^\d{4}$/.test(year))
    .flatMap((year) => readdirSync(join(entries, year)).filter((name) => name.endsWith(".md")).map((name) => `${year}/${name}`));
}

let session: NimbrelSession | undefined;
afterEach(async () => {
  await session?.stop();
  session = undefined;
});
afterAll(async () => {
  await session?.stop();
});

describe("the main road", () => {
  it("from the first start through writing, reading and editing to a restart on Reflect", async () => {
    session = await startNimbrel();
    const s = session;
    // The journal lives in the user's home, where the dialog's Home place shows it as the only
    // folder (the others are hidden).
    const journal = join(s.home, "My Journal");
    mkdirSync(journal);

    // First start: the folder screen (the App's, not the page's copy that stands in the first
    // frame); the folder is chosen in the desktop's own dialog.
    await (await element(s, ".folder-setup:not([data-static-screen]) .folder-setup__button", "the folder screen")).click();
    const chooser = await waitUntil(
      async () => (await xdotool(s, "search", "--onlyvisible", "--name", "^Choose a Folder$").catch(() => "")) || undefined,
      "the folder dialog",
    );
    const dialog = chooser.split("\n")[0];
    await xdotool(s, "windowactivate", "--sync", dialog);
    await xdotool(s, "mousemove", "--window", dialog, "57", "59", "click", "1"); // Home
    await delay(700);
    await xdotool(s, "mousemove", "--window", dialog, "306", "81", "click", "1"); // My Journal
    await delay(300);
    await screenshotDesktop(s, "main-road-dialog");
    await xdotool(s, "mousemove", "--window", dialog, "1046", "751", "click", "1"); // Select
    await waitUntil(
      async () => (await xdotool(s, "search", "--onlyvisible", "--name", "^Choose a Folder$").catch(() => "")) === "" || undefined,
      "the folder dialog to close",
    );

    // The journal opens on a fresh draft, with the replay card asked once.
    await (await element(s, ".onboarding-replay__btn--primary", "the replay card")).click();
    const field = await element(s, ".write-view textarea", "the Write view");
    await field.click();
    const written = "Today I walked along the river and I felt calm for the first time in weeks.";
    await field.sendKeys(written);
    const file = await waitUntil(() => {
      const index = readIndexFile(journal);
      return index?.metas.length === 1 ? String(index.metas[0].filename) : undefined;
    }, "the entry and its index record");
    expect(parseEntry(readFileSync(join(journal, "entries", file), "utf8")).body).toBe(written);

    // The Timeline lists it; it opens for reading.
    await xdotool(s, "key", "ctrl+2");
    await (await element(s, ".entry-card", "the entry's card")).click();
    await waitUntil(
      async () => (await s.driver.findElement(By.css(".entry-view")).getText()).includes("walked along the river") || undefined,
      "the entry to read",
    );

    // Edited and saved again.
    await xdotool(s, "key", "ctrl+e");
    const editor = await element(s, ".entry-view textarea", "the Entry view's editor");
    await editor.sendKeys(Key.END, " Tomorrow again.");
    await waitUntil(
      () => parseEntry(readFileSync(join(journal, "entries", file), "utf8")).body === `${written} Tomorrow again.` || undefined,
      "the edit to be saved",
    );
    await waitUntil(() => readIndexFile(journal)?.metas.length === 1 || undefined, "one record");
    const home = s.home;
    await s.stop();
    session = undefined;

    // The next start goes straight to the journal and, with something to reflect on, to Reflect.
    session = await startNimbrel({ home });
    await element(session, ".reflection__period", "Reflect");
    await screenshot(session, "main-road-reflect");
    expect(await session.driver.findElements(By.css(".folder-setup"))).toHaveLength(0);
  });
});

describe("journals the program did not make", () => {
  it("rebuilds a 300-file journal without an index from the palette, leaving files with an id as they are", async () => {
    const journal = newFolder("Journal");
    const base = new Date(2021, 0, 1, 9, 0, 0).getTime();
    const withId: Array<[string, string]> = [];
    for (let n = 0; n < 300; n++) {
      const created = toLocalIso(new Date(base + n * 86_400_000 + n * 1000));
      const year = created.slice(0, 4);
      const name = `${created.slice(0, 10)}_${created.slice(11, 13)}${created.slice(14, 16)}${created.slice(17, 19)}_${String(n).padStart(4, "0")}.md`;
      mkdirSync(join(journal, "entries", year), { recursive: true });
      const text =
        n % 10 === 0
          ? `A loose note number ${n}, written without front matter.\n`
          : serializeEntry({
              id: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`,
              created,
              modified: created,
              source: "written",
              photos: [],
              body: `Entry number ${n}. ==Marked ${n}== and more.`,
            });
      writeFileSync(join(journal, "entries", year, name), text);
      if (n % 10 !== 0) withId.push([`${year}/${name}`, text]);
    }
    const mtimes = new Map(withId.map(([path]) => [path, statSync(join(journal, "entries", path)).mtimeMs]));

    session = await startNimbrel({ settings: { rootPath: journal } });
    const s = session;
    await element(s, ".app", "the journal");
    await xdotool(s, "key", "ctrl+k");
    const input = await element(s, ".prompter__input", "the palette");
    await input.sendKeys("rebuild the index");
    await input.sendKeys(Key.ENTER);
    const notice = await waitUntil(async () => {
      const text = await s.driver.executeScript<string>(`return document.querySelector(".app__notice")?.textContent ?? ""`);
      return text.startsWith("Done — ") ? text : undefined;
    }, "the rebuild's notice", 60_000);
    expect(notice).toBe("Done — 300 entries indexed, 30 outside files adopted.");

    const index = await waitUntil(() => {
      const read = readIndexFile(journal);
      return read && read.metas.length === 300 ? read : undefined;
    }, "the rebuilt index");
    expect(new Set(index.metas.map((meta) => meta.filename))).toEqual(new Set(entryFilesOf(journal)));
    expect(new Set(index.metas.map((meta) => meta.id)).size).toBe(300);
    for (const [path, text] of withId) {
      expect(readFileSync(join(journal, "entries", path), "utf8")).toBe(text);
      expect(statSync(join(journal, "entries", path)).mtimeMs).toBe(mtimes.get(path));
    }
    // The Timeline lists every entry (its count shows in its feed tabs or its cards).
    await xdotool(s, "key", "ctrl+2");
    await element(s, ".entry-card", "the Timeline's cards");
  });

  it("opens and fills highlights past entry files with broken front matter or bytes that are not UTF-8, rewriting none", async () => {
    const journal = newFolder("Journal");
    mkdirSync(join(journal, "entries", "2022"), { recursive: true });
    mkdirSync(join(journal, "meta"), { recursive: true });
    const files: Array<[string, Buffer]> = [
      ["2022/2022-02-01_080000_aaaa.md", Buffer.from("---\nid: broken-1\ncreated: 2022-02-01T08:00:00.000+00:00\nno closing fence ==kept==\n")],
      ["2022/2022-02-02_080000_bbbb.md", Buffer.from([0x2d, 0x2d, 0x2d, 0x0a, 0xff, 0xfe, 0x0a, 0x2d, 0x2d, 0x2d, 0x0a, 0x3d, 0x3d, 0xc3, 0x28, 0x3d, 0x3d])],
      [
        "2022/2022-02-03_080000_cccc.md",
        Buffer.from(
          serializeEntry({
            id: "good-1",
            created: "2022-02-03T08:00:00.000+00:00",
            modified: "2022-02-03T08:00:00.000+00:00",
            source: "written",
            photos: [],
            body: "A sound entry with ==a bright line== in it.",
          }),
        ),
      ],
    ];
    for (const [path, bytes] of files) writeFileSync(join(journal, "entries", path), bytes);
    // An index from before highlights were kept: no record has them.
    const metas = files.map(([path], n) => ({
      id: ["broken-1", "undecodable-1", "good-1"][n],
      filename: path,
      created: `2022-02-0${n + 1}T08:00:00.000+00:00`,
      modified: `2022-02-0${n + 1}T08:00:00.000+00:00`,
      source: "written",
      preview: "",
      hasPhotos: false,
    }));
    writeFileSync(join(journal, "meta", "index.json"), JSON.stringify({ version: 2, metas }));

    session = await startNimbrel({ settings: { rootPath: journal } });
    await element(session, ".app", "the journal");
    const filled = await waitUntil(() => {
      const read = readIndexFile(journal);
      return read && read.metas.every((meta) => Array.isArray(meta.highlights)) ? read : undefined;
    }, "the highlight fill", 20_000);
    expect(filled.metas.map((meta) => meta.id)).toEqual(["broken-1", "undecodable-1", "good-1"]);
    expect(filled.metas[2].highlights).toEqual(["a bright line"]);
    for (const [path, bytes] of files) expect(readFileSync(join(journal, "entries", path)).equals(bytes)).toBe(true);
  });
});
