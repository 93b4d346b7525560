// The Timeline and the Entry view in the real engine over a journal of a few hundred entries: the
// first page of cards, the next page on scrolling, an entry opened, edited where it was clicked and
// saved, another deleted with its folder; and records whose file is missing or damaged.
import { execFile } from "node:child_process";
import { mkdir, mkdtemp, readFile, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key, Origin } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { inPage, screenshot, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";
import type { EntryMeta } from "../journal/journalIndex";

const ENTRY_COUNT = 320;

// The seeded index records always carry their highlights.
type Seeded = EntryMeta & { highlights: string[] };

const pad = (n: number) => String(n).padStart(2, "0");

// One entry a day going back from 1 June 2024, at 08:00 UTC; entry 0 is the newest.
function seedRecord(at: number): Seeded {
  const date = new Date(Date.UTC(2024, 5, 1, 8, 0, 0) - at * 86_400_000);
  const day = `${date.getUTCFullYear()}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
  const name = `${day}_080000_${String(at).padStart(4, "0")}.md`;
  return {
    id: `seed-${at}`,
    filename: `${date.getUTCFullYear()}/${name}`,
    created: date.toISOString(),
    modified: date.toISOString(),
    source: "written",
    preview: `Entry number ${at}`,
    hasPhotos: false,
    highlights: [],
  };
}

function seedBody(at: number): string {
  const lines = [`Entry number ${at} begins here.`, ""];
  for (let line = 0; line < 12; line++) {
    lines.push(`Line ${line} of entry ${at} carries a few ordinary words to make the page long enough.`, "");
  }
  lines.push(`The marker word zebracrossing${at} sits in the middle of its own line.`, "");
  for (let line = 12; line < 24; line++) lines.push(`Line ${line} of entry ${at} closes the entry out.`, "");
  return lines.join("\n").trimEnd();
}

const fileText = (record: Seeded, body: string) =>
  `---\nid: ${record.id}\ncreated: ${record.created}\nmodified: ${record.modified}\nsource: written\nphotos: []\n---\n\n${body}`;

describe("Timeline and Entry view", () => {
  let session: NimbrelSession;
  let journal: string;
  const records = Array.from({ length: ENTRY_COUNT }, (_, at) => seedRecord(at));

  const css = (selector: string) => session.driver.findElement({ css: selector });
  const count = (selector: string) =>
    inPage<number>(session, `async (load, selector) => document.querySelectorAll(selector).length`, selector);
  const onDisk = async (relative: string) => readFile(join(journal, relative), "utf8");
  const present = async (relative: string) =>
    stat(join(journal, relative)).then(
      () => true,
      () => false,
    );
  const diskIndex = async () => (JSON.parse(await onDisk("meta/index.json")) as { metas: Seeded[] }).metas;

  // Ctrl+2 goes to the Timeline from whichever view the program opened in.
  const toTimeline = async () => {
    await waitUntil(async () => (await count(".app__main > *")) > 0 || undefined, "the program to open");
    await (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(Key.CONTROL, "2"));
    await waitUntil(async () => (await count(".timeline-view")) === 1 || undefined, "the Timeline");
  };
  const openCard = async (preview: string) => {
    const card = await session.driver.findElement({ xpath: `//article[.//p[text()="${preview}"]]` });
    await session.driver.executeScript("arguments[0].scrollIntoView({block:'center'})", card);
    await card.click();
  };

  beforeAll(async () => {
    journal = join(await mkdtemp(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-timeline-")), "Journal");
    for (const [at, record] of records.entries()) {
      await mkdir(join(journal, "entries", record.filename.slice(0, 4)), { recursive: true });
      await writeFile(join(journal, "entries", record.filename), fileText(record, seedBody(at)));
    }
    // The entry to delete has photos and replays in its folder.
    const doomed = records[3];
    const folder = join(journal, "entries", doomed.filename.replace(/\.md$/, ""));
    await mkdir(join(folder, "replays"), { recursive: true });
    await writeFile(join(folder, "photo_001.jpg"), Buffer.from([0xff, 0xd8, 0xff, 0xd9]));
    await writeFile(join(folder, "replays", "2024-05-29T08-00-00.000+00-00.jsonl"), '{"type":"meta","t":0}\n');
    // Two records, newer than the rest, whose files are missing and damaged.
    const later = (day: number) => new Date(Date.UTC(2024, 6, day, 8, 0, 0)).toISOString();
    const missing = { ...seedRecord(0), id: "missing", filename: "2024/2024-07-01_090000_gone.md", created: later(1), preview: "Missing file" };
    const damaged = { ...seedRecord(0), id: "damaged", filename: "2024/2024-07-02_090000_bad0.md", created: later(2), preview: "Damaged file" };
    await writeFile(join(journal, "entries", damaged.filename), Buffer.from([0x2d, 0x2d, 0x2d, 0x0a, 0xc3, 0x28, 0x00, 0xff]));
    await mkdir(join(journal, "meta"), { recursive: true });
    await writeFile(
      join(journal, "meta", "index.json"),
      JSON.stringify({ version: 2, metas: [...records, missing, damaged] }),
    );
    session = await startNimbrel({ settings: { rootPath: journal } });
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("shows the first page, grows on scrolling, and opens, edits where clicked and saves an entry", async () => {
    await toTimeline();
    await waitUntil(async () => (await count("article.entry-card")) === 150 || undefined, "the first page of cards");
    expect(await count(".timeline-view__sentinel")).toBe(1);
    const previews = await inPage<string[]>(
      session,
      `async () => [...document.querySelectorAll("article.entry-card .entry-card__preview")].slice(0, 3).map((p) => p.textContent)`,
    );
    expect(previews).toEqual(["Damaged file", "Missing file", "Entry number 0"]);

    await inPage(session, `async () => { const list = document.querySelector(".timeline-view__list"); list.scrollTop = list.scrollHeight; }`);
    await waitUntil(async () => (await count("article.entry-card")) === 300 || undefined, "the second page of cards");

    // Entry 200 lies in the second page.
    const target = records[200];
    await openCard("Entry number 200");
    await waitUntil(async () => (await count(".entry-view__content p")) > 10 || undefined, "the entry to render");

    // Click the marker word in the middle of the text: the editor opens with the caret in it, and
    // the clicked line stays where it was on screen.
    const marker = `zebracrossing200`;
    const clickAt = await inPage<{ x: number; y: number }>(
      session,
      `async (load, marker) => {
        const content = document.querySelector(".entry-view__content");
        const paragraph = [...content.querySelectorAll("p")].find((p) => p.textContent.includes(marker));
        paragraph.scrollIntoView({ block: "center" });
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const text = paragraph.firstChild;
        const range = document.createRange();
        const at = text.data.indexOf(marker);
        range.setStart(text, at + 3);
        range.setEnd(text, at + 4);
        const box = range.getBoundingClientRect();
        return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
      }`,
      marker,
    );
    await session.driver.actions().move({ origin: Origin.VIEWPORT, x: clickAt.x, y: clickAt.y }).click().perform();
    await waitUntil(async () => (await count(".write-area__input")) === 1 || undefined, "edit mode");
    const caret = await waitUntil(async () => {
      const found = await inPage<{ offset: number; value: string; lineY: number } | null>(
        session,
        `async () => {
          const input = document.querySelector(".write-area__input");
          const drawn = document.querySelector(".write-area__caret");
          if (!input || !drawn || document.activeElement !== input) return null;
          const box = drawn.getBoundingClientRect();
          if (box.height === 0) return null;
          return { offset: input.selectionStart, value: input.value, lineY: box.top + box.height / 2 };
        }`,
      );
      return found ?? undefined;
    }, "the caret to be placed");
    const word = caret.value.indexOf("zebracrossing200");
    expect(caret.offset, "caret inside the clicked word").toBeGreaterThanOrEqual(word);
    expect(caret.offset).toBeLessThanOrEqual(word + "zebracrossing200".length);
    expect(Math.abs(caret.lineY - clickAt.y), "the clicked line keeps its height").toBeLessThan(40);

    const input = await css(".write-area__input");
    await input.sendKeys("EDIT");
    await waitUntil(async () => (await onDisk(`entries/${target.filename}`)).includes("zebEDIT") || undefined, "the autosave");
    const saved = await onDisk(`entries/${target.filename}`);
    expect(saved).toContain(`id: ${target.id}`);
    await waitUntil(async () => {
      const metas = await diskIndex();
      const mine = metas.filter((meta) => meta.filename === target.filename);
      return mine.length === 1 && mine[0].id === target.id && mine[0].modified !== target.modified ? true : undefined;
    }, "the index record to follow the save");
    await screenshot(session, "timeline-entry-edited");

    // Back to the Timeline, which comes back with both pages.
    await (await css(".entry-view__back")).click();
    await waitUntil(async () => (await count("article.entry-card")) === 300 || undefined, "the Timeline with both pages");
  });

  it("deletes an entry with its folder, photos and replays, and removes its record", async () => {
    const doomed = records[3];
    const folder = `entries/${doomed.filename.replace(/\.md$/, "")}`;
    expect(await present(`${folder}/replays`)).toBe(true);
    await openCard("Entry number 3");
    await waitUntil(async () => (await count(".entry-view__content p")) > 0 || undefined, "the entry to open");
    await (await css('button[aria-label="More actions"]')).click();
    await (await session.driver.findElement({ xpath: `//button[@role="menuitem" and text()="Delete entry"]` })).click();
    const message = await css(".entry-view__delete-msg");
    expect(await message.getText()).toMatch(/^Delete entry from .*2024.*\?$/);
    await (await css(".entry-view__delete-btn--danger")).click();
    await waitUntil(async () => ((await count(".entry-view")) === 0 && (await count(".timeline-view")) === 1) || undefined, "the view to go back");
    expect(await present(`entries/${doomed.filename}`)).toBe(false);
    expect(await present(folder)).toBe(false);
    const metas = await diskIndex();
    expect(metas.some((meta) => meta.id === doomed.id)).toBe(false);
    expect(metas).toHaveLength(ENTRY_COUNT + 1); // the rest, the missing and the damaged
  });

  it.each([
    ["missing", "Missing file", "2024/2024-07-01_090000_gone.md"],
    ["damaged", "Damaged file", "2024/2024-07-02_090000_bad0.md"],
  ])("opens a record whose file is %s to the failed-load screen", async (id, preview, filename) => {
    const before = id === "damaged" ? await readFile(join(journal, "entries", filename)) : null;
    await inPage(session, `async () => document.querySelector(".timeline-view__list").scrollTop = 0`);
    await openCard(preview);
    await waitUntil(async () => (await count(".entry-view__error")) === 1 || undefined, "the failed-load screen");
    expect(await (await css(".entry-view__error")).getText()).toBe("Failed to load entry.");
    await (await css(".entry-view__back")).click();
    await waitUntil(async () => ((await count(".entry-view")) === 0 && (await count(".timeline-view")) === 1) || undefined, "back to the Timeline");
    if (before) expect(await readFile(join(journal, "entries", filename))).toEqual(before);
  });

  // A folder made immutable refuses its files' removal even to the system's administrator, so
  // the host's refusal is real; where the flag cannot be set, there is nothing to try.
  it("says so when the replays cannot be deleted, and keeps them", async (context) => {
    const kept = records[4];
    const replays = join(journal, "entries", kept.filename.replace(/\.md$/, ""), "replays");
    const replay = join(replays, "2024-05-30T08-00-00.000+00-00.jsonl");
    await mkdir(replays, { recursive: true });
    await writeFile(replay, '{"type":"meta","t":0}\n');
    const immutable = (flag: "+i" | "-i") =>
      new Promise<boolean>((resolve) => execFile("chattr", [flag, replays], (error) => resolve(!error)));
    if (!(await immutable("+i"))) context.skip();
    try {
      await inPage(session, `async () => document.querySelector(".timeline-view__list").scrollTop = 0`);
      await openCard("Entry number 4");
      await waitUntil(async () => (await count(".entry-view__content p")) > 0 || undefined, "the entry to open");
      await (await css('button[aria-label="More actions"]')).click();
      await (await session.driver.findElement({ xpath: `//button[@role="menuitem" and text()="Delete replays"]` })).click();
      await (await css(".entry-view__delete-btn--danger")).click();
      await waitUntil(async () => (await count(".entry-view__delete-failure")) === 1 || undefined, "the failure to show");
      expect(await (await css(".entry-view__delete-failure")).getText()).toBe(
        `Could not delete the replays: failed to remove ${replays}: Operation not permitted`,
      );
      expect(await readFile(replay, "utf8")).toBe('{"type":"meta","t":0}\n');
      await (await session.driver.findElement({ xpath: `//button[contains(@class,"entry-view__delete-btn") and text()="Cancel"]` })).click();
      await waitUntil(async () => (await count(".entry-view__delete-msg")) === 0 || undefined, "the question to close");
    } finally {
      await immutable("-i");
    }
  });
});
