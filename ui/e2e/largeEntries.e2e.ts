// Start-up and the Entry view over journals whose entries are far larger than most: a 10 MB body,
// an entry of 40,000 characters typed a key at a time with its replay recorded, and a 1 MB entry
// opened for reading and for editing. The program shows its first view and stays usable.
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { Key, Origin } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { largeEntries, seededFilename, seedJournal, typedEntry } from "../driver/largeJournals";
import { inPage, isProgramRunning, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";

const count = (session: NimbrelSession, selector: string) =>
  inPage<number>(session, `async (load, selector) => document.querySelectorAll(selector).length`, selector);

// The program leaves its loading screen for a view of the open journal.
const firstView = (session: NimbrelSession) =>
  waitUntil(async () => (await count(session, ".app__main > *")) > 0 || undefined, "the first view");

describe("a journal holding a 10 MB entry and a 1 MB one", () => {
  let session: NimbrelSession;
  let journal: string;
  const { huge, middle, short } = largeEntries();

  beforeAll(async () => {
    journal = await seedJournal("large", [huge, middle, short]);
    session = await startNimbrel({ settings: { rootPath: journal } });
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("shows its first view", async () => {
    await firstView(session);
    expect(isProgramRunning(session)).toBe(true);
  });

  it("opens the 1 MB entry for reading and for editing, and what is typed lands in it", async () => {
    await (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(Key.CONTROL, "2"));
    await waitUntil(async () => (await count(session, ".timeline-view")) === 1 || undefined, "the Timeline");
    const card = await waitUntil(
      () => session.driver.findElement({ xpath: `//article[.//p[starts-with(text(), "Paragraph 0 of the middle entry")]]` }),
      "the 1 MB entry's card",
    );
    await card.click();
    await waitUntil(async () => (await count(session, ".entry-view__content p")) > 0 || undefined, "the entry to render");
    const last = await inPage<string>(session, `async () => [...document.querySelectorAll(".entry-view__content p")].pop().textContent`);
    expect(middle.body.endsWith(last)).toBe(true);

    // A click on the first paragraph opens the editor there.
    const clickAt = await inPage<{ x: number; y: number }>(
      session,
      `async () => {
        const box = document.querySelector(".entry-view__content p").getBoundingClientRect();
        return { x: Math.round(box.left + 20), y: Math.round(box.top + box.height / 2) };
      }`,
    );
    await session.driver.actions().move({ origin: Origin.VIEWPORT, x: clickAt.x, y: clickAt.y }).click().perform();
    await waitUntil(
      () => inPage<boolean>(session, `async () => document.activeElement === document.querySelector(".write-area__input")`),
      "the editor to take the caret",
    );
    const typed = "Typed here.";
    await (await session.driver.findElement({ css: ".write-area__input" })).sendKeys(typed);
    await waitUntil(
      () => inPage<boolean>(session, `async (load, typed) => document.querySelector(".write-area__input").value.includes(typed)`, typed),
      "the typed text in the editor",
    );
    // Saved, and nothing of the entry lost on the way: without the typed words the body is as it was.
    const file = join(journal, "entries", seededFilename(middle));
    await waitUntil(async () => (await readFile(file, "utf8")).includes(typed) || undefined, "the autosave", 30_000);
    const saved = await readFile(file, "utf8");
    expect(saved.slice(saved.indexOf("\n---\n\n") + 6).replace(typed, "")).toBe(middle.body);
    expect(isProgramRunning(session)).toBe(true);
  });
});

describe("a journal holding an entry of 40,000 typed characters and its replay", () => {
  let session: NimbrelSession;

  beforeAll(async () => {
    session = await startNimbrel({ settings: { rootPath: await seedJournal("typed", [typedEntry()]) } });
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("shows its first view, Reflect with the entry's standout", async () => {
    await firstView(session);
    await waitUntil(async () => (await count(session, ".reflection__standout")) === 1 || undefined, "the standout");
    expect(isProgramRunning(session)).toBe(true);
  });
});

describe("a 10 MB entry opened from the Timeline", () => {
  let session: NimbrelSession;
  const { huge } = largeEntries();
  const paragraphs = huge.body.split("\n\n");

  beforeAll(async () => {
    session = await startNimbrel({ settings: { rootPath: await seedJournal("large-parts", [huge]) } });
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("shows its first part at once, then the rest, each paragraph once", async () => {
    await firstView(session);
    await (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(Key.CONTROL, "2"));
    const card = await waitUntil(
      () => session.driver.findElement({ xpath: `//article[.//p[starts-with(text(), "Paragraph 0 of the huge entry")]]` }),
      "the entry's card",
    );
    await card.click();
    const first = await waitUntil(async () => (await count(session, ".entry-view__content p")) || undefined, "the first part");
    expect(first).toBeLessThan(paragraphs.length);
    await waitUntil(async () => (await count(session, ".entry-view__content p")) === paragraphs.length || undefined, "every part", 120_000);
    const [firstText, lastText] = await inPage<[string, string]>(
      session,
      `async () => { const shown = document.querySelectorAll(".entry-view__content p"); return [shown[0].textContent, shown[shown.length - 1].textContent]; }`,
    );
    expect([firstText, lastText]).toEqual([paragraphs[0], paragraphs[paragraphs.length - 1]]);
    expect(isProgramRunning(session)).toBe(true);
  });
});
