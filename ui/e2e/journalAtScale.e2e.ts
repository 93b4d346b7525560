// The program over the seeded journal of years of use (3,000 entries over eight years): the
// Timeline paged to its end, an entry opened from it and left with Escape, in both feeds; the list
// comes back with every card it had, at its place, and stays out of reach while the entry is shown.
import { Key, type WebElement } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { generatedJournal, type GeneratedJournal } from "../driver/generatedJournal";
import { inPage, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";

interface ListState {
  cards: number;
  scrollTop: number;
  feed: string | null;
  sentinel: boolean;
  // The card at the middle of the list's visible part and how far it is from the list's top.
  middle: { label: string; offset: number } | null;
}

const LIST_STATE = `async () => {
  const list = document.querySelector(".timeline-view__list");
  const box = list.getBoundingClientRect();
  const card = [...list.querySelectorAll("article.entry-card")].find((card) => card.getBoundingClientRect().bottom > box.top + box.height / 2);
  return {
    cards: list.querySelectorAll("article.entry-card").length,
    scrollTop: list.scrollTop,
    feed: document.querySelector('.timeline-view__feed[aria-selected="true"]')?.textContent ?? null,
    sentinel: !!list.querySelector(".timeline-view__sentinel"),
    middle: card ? { label: card.textContent, offset: Math.round(card.getBoundingClientRect().top - box.top) } : null,
  };
}`;

const PAGE_TO_END = `async (load, wanted) => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const list = document.querySelector(".timeline-view__list");
  const until = performance.now() + 120000;
  while (list.querySelectorAll("article.entry-card").length < wanted && performance.now() < until) {
    list.scrollTop = list.scrollHeight;
    await frame();
  }
}`;

describe("a journal of 3,000 entries over eight years", () => {
  let session: NimbrelSession;
  let journal: GeneratedJournal;

  const count = (selector: string) =>
    inPage<number>(session, `async (load, selector) => document.querySelectorAll(selector).length`, selector);
  const listState = () => inPage<ListState>(session, LIST_STATE);
  const press = async (...keys: string[]) => (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(...keys));

  // Clicks the card at the middle of the list, as the user would, and waits for its entry.
  const openMiddleCard = async () => {
    const card = await session.driver.executeScript<WebElement>(`
      const list = document.querySelector(".timeline-view__list");
      const box = list.getBoundingClientRect();
      return [...list.querySelectorAll("article.entry-card")].find((card) => card.getBoundingClientRect().bottom > box.top + box.height / 2);
    `);
    await card.click();
    await waitUntil(async () => (await count(".entry-view__content p")) > 0 || undefined, "the entry to open", 60_000);
  };

  const escapeBack = async () => {
    await press(Key.ESCAPE);
    await waitUntil(async () => (await count(".entry-view")) === 0 || undefined, "the way back to the Timeline", 60_000);
  };

  beforeAll(async () => {
    journal = await generatedJournal("at-scale");
    session = await startNimbrel({ settings: { rootPath: journal.root } });
    await waitUntil(async () => (await count(".app__main > *")) > 0 || undefined, "the first view", 120_000);
    await press(Key.CONTROL, "2");
    await waitUntil(async () => (await count("article.entry-card")) > 0 || undefined, "the Timeline", 60_000);
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("pages to its end; Escape from an entry brings back every card at its place, out of reach meanwhile", async () => {
    const total = journal.metas.length;
    await inPage(session, PAGE_TO_END, total);
    // At its very end: a list laid out wider behind the entry would be shorter there and cut it back.
    await inPage(session, `async () => { const list = document.querySelector(".timeline-view__list"); list.scrollTop = list.scrollHeight; }`);
    const before = await listState();
    expect(before).toMatchObject({ cards: total, sentinel: false, feed: "All" });

    await openMiddleCard();
    // The list left behind is not on screen, and neither the pointer nor the Tab key reaches it.
    const reached: string[] = [];
    let inEntry = 0;
    for (let press = 0; press < 16; press++) {
      await (await session.driver.switchTo().activeElement()).sendKeys(press % 5 === 4 ? Key.chord(Key.SHIFT, Key.TAB) : Key.TAB);
      const seen = await inPage<{ reached: string; inEntry: boolean }>(
        session,
        `async () => {
          const listed = [...document.querySelectorAll(".timeline-view article.entry-card")];
          const onScreen = listed.some((card) => { const box = card.getBoundingClientRect(); return box.right > 0 && box.left < innerWidth; });
          const underPointer = !!document.elementFromPoint(innerWidth / 2, innerHeight / 2)?.closest(".timeline-view");
          const focused = !!document.activeElement?.closest(".timeline-view");
          return {
            reached: [onScreen && "on screen", underPointer && "under the pointer", focused && "focused"].filter(Boolean).join(", "),
            inEntry: !!document.activeElement?.closest(".entry-view"),
          };
        }`,
      );
      reached.push(seen.reached);
      if (seen.inEntry) inEntry += 1;
    }
    expect(reached.filter(Boolean)).toEqual([]);
    // The keys did move the focus, through the entry's own controls.
    expect(inEntry).toBeGreaterThan(0);
    expect(await count(".entry-view__content p")).toBeGreaterThan(0);
    await escapeBack();
    expect(await listState()).toEqual(before);

    // Out and back through another view: the Timeline is built afresh from what it remembered.
    await press(Key.CONTROL, "3");
    await waitUntil(async () => (await count(".timeline-view")) === 0 || undefined, "another view");
    await press(Key.CONTROL, "2");
    await waitUntil(async () => (await count("article.entry-card")) === total || undefined, "the Timeline again", 60_000);
    const rebuilt = await listState();
    expect(rebuilt).toMatchObject({ cards: total, scrollTop: before.scrollTop, feed: "All" });
  });

  it("keeps the Highlights feed and its place when the entry of a highlight is left", async () => {
    await (await session.driver.findElement({ xpath: `//button[@role="tab" and text()="Highlights"]` })).click();
    await waitUntil(async () => (await count("article.entry-card--highlight")) > 0 || undefined, "the Highlights feed");
    await inPage(session, `async () => { document.querySelector(".timeline-view__list").scrollTop = 900; }`);
    const before = await listState();
    expect(before.feed).toBe("Highlights");

    await openMiddleCard();
    await escapeBack();
    expect(await listState()).toEqual(before);
  });
});
