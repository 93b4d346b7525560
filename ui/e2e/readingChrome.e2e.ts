// The chrome around a long entry in the real engine, as a keyboard and wheel user meets it: the
// wheel scrolls the entry wherever the pointer is beside the text column, and the reading bar and
// the Write view's header stay in view while the keyboard's focus is in them, their menus too.
import { mkdir, mkdtemp, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { delay, inPage, screenshot, startNimbrel, waitUntil, windowId, xdotool, type NimbrelSession } from "../driver/nimbrel";

const CREATED = "2024-05-01T08:00:00.000+00:00";
const BODY = Array.from({ length: 80 }, (_, line) => `Line ${line} of a long entry, with enough words to fill the column.`).join("\n\n");
// Past the reading bar's start timer (2200 ms) and the Write view's idle timer of the same length.
const PAST_HIDE_MS = 3000;

describe("the chrome around a long entry", () => {
  let session: NimbrelSession;

  const count = (selector: string) =>
    inPage<number>(session, `async (load, selector) => document.querySelectorAll(selector).length`, selector);
  const press = async (...keys: string[]) => (await session.driver.switchTo().activeElement()).sendKeys(...keys);
  const focusedLabel = () => inPage<string>(session, `async () => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName ?? ""`);
  // Whether the element's own opacity and every ancestor's is 1, with the point at its centre on it.
  const seen = (selector: string) =>
    inPage<boolean>(
      session,
      `async (load, selector) => {
        const element = document.querySelector(selector);
        if (!element) return false;
        for (let at = element; at; at = at.parentElement) if (getComputedStyle(at).opacity !== "1") return false;
        const box = element.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return !!hit && element.contains(hit);
      }`,
      selector,
    );

  const openEntry = async () => {
    await press(Key.chord(Key.CONTROL, "2"));
    await waitUntil(async () => (await count(".entry-card")) === 1 || undefined, "the Timeline");
    await (await session.driver.findElement({ css: ".entry-card" })).click();
    await waitUntil(async () => (await count(".entry-view__content p")) > 40 || undefined, "the entry to render");
  };

  beforeAll(async () => {
    const journal = join(await mkdtemp(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-chrome-")), "Journal");
    await mkdir(join(journal, "entries", "2024"), { recursive: true });
    await writeFile(
      join(journal, "entries", "2024", "2024-05-01_080000_aaaa.md"),
      `---\nid: long-1\ncreated: ${CREATED}\nmodified: ${CREATED}\nsource: written\nphotos: []\n---\n\n${BODY}`,
    );
    session = await startNimbrel({ settings: { rootPath: journal } });
    await waitUntil(async () => (await count(".app__main > *")) > 0 || undefined, "the journal to open");
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("scrolls the entry with the wheel in the margins beside the text column", async () => {
    await openEntry();
    const layout = await inPage<{ width: number; height: number; columnLeft: number; columnRight: number }>(
      session,
      `async () => {
        const column = document.querySelector(".entry-view__content").getBoundingClientRect();
        return { width: innerWidth, height: innerHeight, columnLeft: column.left, columnRight: column.right };
      }`,
    );
    // The text column keeps the app's measure in the middle of the 1024-pixel window.
    expect(layout.columnLeft).toBeGreaterThan(150);
    expect(layout.columnRight).toBeLessThan(layout.width - 150);
    const scrollTop = () => inPage<number>(session, `async () => document.querySelector(".entry-view__body").scrollTop`);
    const id = await windowId(session);
    for (const x of [40, Math.round(layout.columnLeft / 2), Math.round((layout.columnRight + layout.width) / 2), layout.width - 20]) {
      const before = await scrollTop();
      await xdotool(session, "mousemove", "--window", id, String(x), String(Math.round(layout.height / 2)));
      await xdotool(session, "click", "--repeat", "2", "5");
      await waitUntil(async () => (await scrollTop()) > before || undefined, `the wheel at x = ${x} to scroll the entry`);
    }
  });

  it("scrolls the entry with the keys once it is opened from the keyboard, and again after editing", async () => {
    await press(Key.chord(Key.CONTROL, "2"));
    await waitUntil(async () => (await count(".entry-card")) === 1 || undefined, "the Timeline");
    await inPage(session, `async () => document.querySelector(".entry-card").focus()`);
    await press(Key.ENTER);
    await waitUntil(async () => (await count(".entry-view__content p")) > 40 || undefined, "the entry to render");
    const scrollTop = () => inPage<number>(session, `async () => document.querySelector(".entry-view__body").scrollTop`);
    // The engine animates a scroll by the keys: each key waits until the last one's has come to rest.
    const scrolledBy = async (key: string, moved: (top: number) => boolean, what: string) => {
      await press(key);
      await waitUntil(async () => moved(await scrollTop()) || undefined, what);
      let last = -1;
      await waitUntil(async () => {
        const top = await scrollTop();
        const still = top === last;
        last = top;
        return still || undefined;
      }, `${what}, to come to rest`, 15_000, 250);
      return last;
    };
    const paged = await scrolledBy(Key.PAGE_DOWN, (top) => top > 0, "Page Down to scroll the entry");
    const stepped = await scrolledBy(Key.ARROW_DOWN, (top) => top > paged, "the down arrow to scroll it");
    await scrolledBy(Key.END, (top) => top > stepped + 1000, "End to scroll it to its end");
    await scrolledBy(Key.HOME, (top) => top === 0, "Home to scroll it back");
    await press(Key.chord(Key.CONTROL, "e"));
    await waitUntil(async () => (await count(".write-area__input")) === 1 || undefined, "edit mode");
    await press(Key.ESCAPE);
    await waitUntil(async () => (await count(".entry-view__content p")) > 40 || undefined, "reading again");
    const before = await scrollTop();
    await scrolledBy(Key.PAGE_DOWN, (top) => top > before, "Page Down to scroll the entry after editing");
  });

  it("keeps the reading bar and its menu in view under the keyboard's focus", async () => {
    await press(Key.chord(Key.CONTROL, "2"));
    await openEntry();
    for (let tab = 0; tab < 6 && (await focusedLabel()) !== "More actions"; tab++) await press(Key.TAB);
    expect(await focusedLabel()).toBe("More actions");
    // The pointer stays where it is; the bar's own timer has long run out.
    await delay(PAST_HIDE_MS);
    expect(await count(".entry-view__topbar--hidden")).toBe(0);
    expect(await seen('.entry-view__topbar button[aria-label="More actions"]')).toBe(true);
    await press(Key.ENTER);
    await waitUntil(async () => (await count(".entry-view__menu-list")) === 1 || undefined, "the menu");
    await delay(PAST_HIDE_MS);
    await screenshot(session, "reading-bar-keyboard-menu");
    expect(await seen('.entry-view__menu-list [role="menuitem"]')).toBe(true);
    await press(Key.ESCAPE);
    await waitUntil(async () => (await count(".entry-view__menu-list")) === 0 || undefined, "the menu to close");
    expect(await seen('.entry-view__topbar button[aria-label="More actions"]')).toBe(true);
    // With the focus gone from the bar, a pointer low in the window tucks it away again.
    await inPage(session, `async () => document.activeElement.blur()`);
    const id = await windowId(session);
    await xdotool(session, "mousemove", "--window", id, "500", "400", "mousemove", "--window", id, "510", "420");
    await waitUntil(async () => (await count(".entry-view__topbar--hidden")) === 1 || undefined, "the bar to hide");
  });

  it("keeps the Write view's header and its menu in view under the keyboard's focus", async () => {
    await press(Key.chord(Key.CONTROL, "n"));
    await waitUntil(
      async () => (await inPage<boolean>(session, `async () => document.activeElement?.classList.contains("write-area__input") ?? false`)) || undefined,
      "the Write view's editor",
    );
    await press("Hello");
    await waitUntil(
      async () => (await inPage<boolean>(session, `async () => document.documentElement.hasAttribute("data-write-chrome-hidden")`)) || undefined,
      "typing to hide the header",
    );
    for (let tab = 0; tab < 4 && (await focusedLabel()) !== "More actions"; tab++) await press(Key.chord(Key.SHIFT, Key.TAB));
    expect(await focusedLabel()).toBe("More actions");
    await delay(PAST_HIDE_MS);
    expect(await inPage<boolean>(session, `async () => document.documentElement.hasAttribute("data-write-chrome-hidden")`)).toBe(false);
    expect(await seen('.write-view__header button[aria-label="More actions"]')).toBe(true);
    await press(Key.ENTER);
    await waitUntil(async () => (await count(".entry-view__menu-list")) === 1 || undefined, "the menu");
    expect(await seen('.entry-view__menu-list [role="menuitem"]')).toBe(true);
    await press(Key.ESCAPE);
    await waitUntil(async () => (await count(".entry-view__menu-list")) === 0 || undefined, "the menu to close");
    await delay(PAST_HIDE_MS);
    expect(await seen('.write-view__header button[aria-label="More actions"]')).toBe(true);
  });
});
