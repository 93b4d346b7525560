// Highlights made with the pointer in the real engine over an entry whose lines are separated by
// single line breaks (shown as <br>) and that holds a nested list: a whole first line dragged to
// its end, a selection across a break and one across a nested item each offer "Highlight", and
// the pill writes the marks into the entry's file; once with the desktop's own pointer too.
import { mkdir, mkdtemp, readFile, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key, Origin } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { inPage, screenshot, startNimbrel, waitUntil, windowGeometry, windowId, xdotool, type NimbrelSession } from "../driver/nimbrel";

const CREATED = "2024-03-05T08:00:00.000Z";
const FILENAME = "2024/2024-03-05_080000_lines.md";
const BODY = [
  "First line of the day",
  "Second line follows it",
  "Third line ends the paragraph",
  "",
  "- a list item",
  "  - a nested item here",
  "- back out",
].join("\n");

const META = {
  id: "lines",
  filename: FILENAME,
  created: CREATED,
  modified: CREATED,
  source: "written",
  preview: "First line of the day",
  hasPhotos: false,
  highlights: [],
};

const fileText = (body: string) =>
  `---\nid: lines\ncreated: ${CREATED}\nmodified: ${CREATED}\nsource: written\nphotos: []\n---\n\n${body}`;

interface Point {
  x: number;
  y: number;
}

describe("highlights across line breaks in the real engine", () => {
  let session: NimbrelSession;
  let journal: string;

  const count = (selector: string) =>
    inPage<number>(session, `async (load, selector) => document.querySelectorAll(selector).length`, selector);
  const bodyOnDisk = async () => {
    const text = await readFile(join(journal, "entries", FILENAME), "utf8");
    return text.slice(text.indexOf("\n---\n") + 5).replace(/^\n/, "");
  };

  // The viewport point just inside the left edge of the first character of `text`, or just past
  // the right edge of its last one, `beyond` pixels further right (into the empty rest of the line).
  const edgeOf = (text: string, side: "start" | "end", beyond = 0) =>
    inPage<Point>(
      session,
      `async (load, text, side, beyond) => {
        const content = document.querySelector(".entry-view__content");
        const walker = document.createTreeWalker(content, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const at = node.data.indexOf(text);
          if (at < 0) continue;
          const range = document.createRange();
          const index = side === "start" ? at : at + text.length - 1;
          range.setStart(node, index);
          range.setEnd(node, index + 1);
          const box = range.getBoundingClientRect();
          const x = side === "start" ? box.left + 1 : box.right + beyond;
          return { x: Math.round(x), y: Math.round(box.top + box.height / 2) };
        }
        throw new Error("no text " + text);
      }`,
      text,
      side,
      beyond,
    );

  // A press, a drag in small steps and a release, as a hand makes it.
  const drag = async (from: Point, to: Point) => {
    let actions = session.driver.actions().move({ origin: Origin.VIEWPORT, x: from.x, y: from.y }).press();
    for (let step = 1; step <= 8; step++) {
      const x = Math.round(from.x + ((to.x - from.x) * step) / 8);
      const y = Math.round(from.y + ((to.y - from.y) * step) / 8);
      actions = actions.move({ origin: Origin.VIEWPORT, x, y, duration: 20 });
    }
    await actions.release().perform();
  };

  const selectedText = () => inPage<string>(session, `async () => String(window.getSelection())`);
  const pillText = () =>
    waitUntil(
      async () =>
        (await inPage<string | null>(
          session,
          `async () => document.querySelector(".entry-view__highlight-pill")?.textContent ?? null`,
        )) ?? undefined,
      "the highlight pill",
    );

  // Drags over the text, expects the pill with `label`, clicks it and waits for the file.
  const highlightBy = async (from: Point, to: Point, label: string, expected: string) => {
    await drag(from, to);
    expect(await pillText(), `pill over ${JSON.stringify(await selectedText())}`).toBe(label);
    await session.driver.findElement({ css: ".entry-view__highlight-pill" }).click();
    await waitUntil(async () => (await bodyOnDisk()) === expected || undefined, `the file to read ${JSON.stringify(expected)}`);
    await waitUntil(async () => (await count(".entry-view__highlight-pill")) === 0 || undefined, "the pill to close");
  };

  beforeAll(async () => {
    journal = join(await mkdtemp(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-lines-")), "Journal");
    await mkdir(join(journal, "entries", "2024"), { recursive: true });
    await writeFile(join(journal, "entries", FILENAME), fileText(BODY));
    await mkdir(join(journal, "meta"), { recursive: true });
    await writeFile(join(journal, "meta", "index.json"), JSON.stringify({ version: 2, metas: [META] }));
    session = await startNimbrel({ settings: { rootPath: journal } });
    await waitUntil(async () => (await count(".app__main > *")) > 0 || undefined, "the program to open");
    await (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(Key.CONTROL, "2"));
    await waitUntil(async () => (await count("article.entry-card")) === 1 || undefined, "the Timeline");
    await session.driver.findElement({ css: "article.entry-card" }).click();
    await waitUntil(async () => (await count(".entry-view__content br")) === 2 || undefined, "the entry's lines");
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("highlights a whole first line dragged to its end, and removes it the same way", async () => {
    const lineStart = await edgeOf("First line of the day", "start");
    const pastLineEnd = await edgeOf("First line of the day", "end", 40);
    const withFirstLine = BODY.replace("First line of the day", "==First line of the day==");
    await highlightBy(lineStart, pastLineEnd, "Highlight", withFirstLine);
    await waitUntil(async () => (await count(".entry-view__content mark")) === 1 || undefined, "the highlight shown");
    await screenshot(session, "highlight-first-line");

    // The same drag over the highlighted line offers to take the highlight away again.
    await highlightBy(await edgeOf("First line of the day", "start"), await edgeOf("First line of the day", "end", 40), "Remove highlight", BODY);
  });

  it("highlights a selection across a line break, one highlight on each line", async () => {
    const from = await edgeOf("line follows it", "start");
    const to = await edgeOf("Third line", "end");
    const expected = BODY.replace("Second line follows it\nThird line", "Second ==line follows it==\n==Third line==");
    await highlightBy(from, to, "Highlight", expected);
    // The same selection touches both and takes both away.
    await highlightBy(await edgeOf("line follows it", "start"), await edgeOf("Third line", "end"), "Remove highlight", BODY);
  });

  it("highlights a selection across a nested list item, keeping the list a list", async () => {
    const from = await edgeOf("a list item", "start");
    const to = await edgeOf("a nested item here", "end", 40);
    const expected = BODY.replace("- a list item\n  - a nested item here", "- ==a list item==\n  - ==a nested item here==");
    await highlightBy(from, to, "Highlight", expected);
    await waitUntil(async () => (await count(".entry-view__content li mark")) === 2 || undefined, "both items highlighted");
    expect(await count(".entry-view__content li li")).toBe(1);
    await screenshot(session, "highlight-nested-item");
  });

  it("highlights a whole first line dragged with the desktop's pointer", async () => {
    const id = await windowId(session);
    // The pointer away from the top hides the reading bar, and the menu bar with it; the page
    // then fills the window, and a point on it is the same point of the window.
    await xdotool(session, "mousemove", "--window", id, "500", "400");
    await waitUntil(async () => (await count(".entry-view__topbar--hidden")) === 1 || undefined, "the reading bar to hide");
    const { height } = await windowGeometry(session);
    await waitUntil(async () => (await inPage<number>(session, "async () => window.innerHeight")) === height || undefined, "the page to fill the window");
    const pointerTo = (point: Point) => xdotool(session, "mousemove", "--window", id, String(point.x), String(point.y));
    const from = await edgeOf("First line of the day", "start");
    const to = await edgeOf("First line of the day", "end", 40);
    await pointerTo(from);
    await xdotool(session, "mousedown", "1");
    for (let step = 1; step <= 8; step++) await pointerTo({ x: Math.round(from.x + ((to.x - from.x) * step) / 8), y: from.y });
    await xdotool(session, "mouseup", "1");
    expect(await selectedText()).toBe("First line of the day");
    expect(await pillText()).toBe("Highlight");
    const pill = await inPage<Point>(
      session,
      `async () => {
        const box = document.querySelector(".entry-view__highlight-pill").getBoundingClientRect();
        return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
      }`,
    );
    await pointerTo(pill);
    await xdotool(session, "click", "1");
    const expected = BODY.replace("First line of the day", "==First line of the day==").replace(
      "- a list item\n  - a nested item here",
      "- ==a list item==\n  - ==a nested item here==",
    );
    await waitUntil(async () => (await bodyOnDisk()) === expected || undefined, "the file to hold the first line's highlight");
  });
});
