// The Write view in the real program: typing saves the entry file a second after the last key and
// not before, the five shared chords and their menu items each run their command once, and a
// journal folder that turns read-only or vanishes while the user writes keeps the text and says so.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, writeFileSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, type WebElement } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseEntry, serializeEntry, toLocalIso } from "../journal/entryFormat";
import {
  chooseMenuItem,
  delay,
  inPage,
  menuBarX,
  screenshot,
  startNimbrel,
  waitUntil,
  windowId,
  xdotool,
  type NimbrelSession,
} from "../driver/nimbrel";

const year = String(new Date().getFullYear());

function newJournal(): string {
  const journal = join(mkdtempSync(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-write-")), "Journal");
  mkdirSync(journal);
  return journal;
}

// Entry files of the journal's current year, newest name last.
function entryFiles(journal: string): string[] {
  try {
    return readdirSync(join(journal, "entries", year))
      .filter((name) => name.endsWith(".md"))
      .sort();
  } catch {
    return [];
  }
}

function readEntry(journal: string, name: string): string {
  return readFileSync(join(journal, "entries", year, name), "utf8");
}

async function textarea(session: NimbrelSession): Promise<WebElement> {
  return waitUntil(async () => (await session.driver.findElements(By.css(".write-view textarea")))[0], "the Write view");
}

async function shown(session: NimbrelSession, selector: string): Promise<void> {
  await waitUntil(
    async () => (await session.driver.findElements(By.css(selector))).length > 0 || undefined,
    `${selector} to show`,
  );
}

describe("typing in the Write view", () => {
  let session: NimbrelSession;
  let journal: string;

  beforeAll(async () => {
    journal = newJournal();
    session = await startNimbrel({ settings: { rootPath: journal } });
  });
  afterAll(async () => {
    await session?.stop();
  });

  it("saves front matter plus body about a second after the last key, and not while typing goes on", async () => {
    const field = await textarea(session);
    await field.click();
    await field.sendKeys("Morning pages");
    const lastKey = Date.now();
    expect(entryFiles(journal)).toEqual([]);

    const name = await waitUntil(() => entryFiles(journal)[0], "the entry file", 10_000, 20);
    const waited = Date.now() - lastKey;
    expect(waited).toBeGreaterThanOrEqual(900);
    expect(waited).toBeLessThan(3000);
    const text = readEntry(journal, name);
    const entry = parseEntry(text);
    expect(entry.body).toBe("Morning pages");
    expect(text).toBe(serializeEntry(entry));
    expect(text.startsWith(`---\nid: ${entry.id}\ncreated: `)).toBe(true);
    // The index follows the entry file.
    const index = await waitUntil(() => {
      try {
        return JSON.parse(readFileSync(join(journal, "meta", "index.json"), "utf8"));
      } catch {
        return undefined;
      }
    }, "the index file");
    expect(index.metas.map((meta: { id: string; filename: string }) => [meta.id, meta.filename])).toEqual([
      [entry.id, `${year}/${name}`],
    ]);

    // Keys 400 ms apart: no save until a second after the last one.
    for (const key of [" a", "n", "d", " m"]) {
      await field.sendKeys(key);
      await delay(400);
      expect(parseEntry(readEntry(journal, name)).body).toBe("Morning pages");
    }
    const last = Date.now();
    await waitUntil(() => parseEntry(readEntry(journal, name)).body === "Morning pages and m" || undefined, "the second save", 10_000, 20);
    expect(Date.now() - last).toBeGreaterThanOrEqual(500);
    expect(entryFiles(journal)).toEqual([name]);
  });
});

// Records what reaches the page: the host's menu events and the Ctrl keys the page receives.
const RECORD_INPUT = `async () => {
  const listening = window.__recorded !== undefined;
  window.__recorded = { events: [], keys: [], sentinels: 0 };
  if (listening) return;
  window.addEventListener("nimbrel-bridge-event", (event) => window.__recorded.events.push(event.detail.payload));
  window.addEventListener("keydown", (event) => {
    if (event.ctrlKey && event.key !== "Control") window.__recorded.keys.push(event.key);
    else if (event.key === "Shift") window.__recorded.sentinels += 1;
  }, true);
}`;

const AFTER_TWO_FRAMES = `async () => {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
}`;

describe("the shared chords and their menu items", () => {
  let session: NimbrelSession;

  beforeAll(async () => {
    const journal = newJournal();
    // One recent entry with sentences long enough for Reflect to have something to show.
    const created = toLocalIso(new Date(Date.now() - 3 * 86_400_000));
    const name = `${created.slice(0, 10)}_090000_e2e1.md`;
    mkdirSync(join(journal, "entries", created.slice(0, 4)), { recursive: true });
    writeFileSync(
      join(journal, "entries", created.slice(0, 4), name),
      serializeEntry({
        id: "3f0f8a52-2a7e-4c39-9f3c-0c1e5d5f7a01",
        created,
        modified: created,
        source: "written",
        photos: [],
        body: "I walked along the river for an hour this morning. I felt calmer than I have in weeks, and grateful for it.",
      }),
    );
    session = await startNimbrel({ settings: { rootPath: journal } });
    // The journal opens on Reflect; a fresh draft is where these steps begin.
    await shown(session, ".reflection__period");
    await xdotool(session, "mousemove", "--window", await windowId(session), "500", "400", "click", "1");
    await inPage(session, RECORD_INPUT);
  });
  afterAll(async () => {
    await session?.stop();
  });

  const historyLength = () => inPage<number>(session, "async () => window.history.length");
  const recorded = () =>
    inPage<{ events: unknown[]; keys: string[]; sentinels: number }>(session, "async () => window.__recorded");

  // Each step must move to its view and add exactly one history entry.
  async function step(run: () => Promise<void>, selector: string) {
    const before = await historyLength();
    const { sentinels } = await recorded();
    await run();
    await shown(session, selector);
    // A second run of the command would come through the window before a key pressed after it. A
    // lone Shift does nothing in any view; once the page has it, and has painted twice more (the
    // history entry is pushed by an effect after the render), every run has left its mark.
    await xdotool(session, "key", "shift");
    await waitUntil(async () => (await recorded()).sentinels > sentinels || undefined, "the Shift sent after the step");
    await inPage(session, AFTER_TWO_FRAMES);
    expect(await historyLength()).toBe(before + 1);
  }

  const steps: Array<[chord: string, selector: string, menu: [x: number, downs: number], menuId: string]> = [
    ["ctrl+2", ".timeline-view", [menuBarX.go, 2], "go-timeline"],
    ["ctrl+3", ".nimbrel-view", [menuBarX.go, 3], "go-nimbrel"],
    ["ctrl+1", ".reflection__period", [menuBarX.go, 1], "go-reflect"],
    ["ctrl+comma", ".settings-view", [menuBarX.file, 2], "settings"],
    ["ctrl+n", ".write-view", [menuBarX.file, 1], "new-entry"],
  ];

  it("runs each chord typed in the page once, without a menu event", async () => {
    for (const [chord, selector] of steps) await step(() => xdotool(session, "key", chord).then(() => undefined), selector);
    const seen = await recorded();
    expect(seen.events).toEqual([]);
    expect(seen.keys).toEqual(["2", "3", "1", ",", "n"]);
  });

  it("runs each menu item once, as one menu event and no key", async () => {
    await inPage(session, RECORD_INPUT);
    for (const [, selector, [x, downs]] of steps) await step(() => chooseMenuItem(session, x, downs, { revealMenuBar: true }), selector);
    const seen = await recorded();
    expect(seen.events).toEqual(steps.map(([, , , menuId]) => menuId));
    expect(seen.keys).toEqual([]);
    await screenshot(session, "write-after-menu");
  });
});

// Root may write anywhere, so for root the folder is made immutable instead of read-only.
function setWritable(folder: string, writable: boolean): void {
  if (process.getuid?.() === 0) execFileSync("chattr", [writable ? "-i" : "+i", folder]);
  else chmodSync(folder, writable ? 0o755 : 0o555);
}

describe("a journal folder that fails while writing", () => {
  let session: NimbrelSession;
  let journal: string;

  beforeAll(async () => {
    journal = newJournal();
    session = await startNimbrel({ settings: { rootPath: journal } });
  });
  afterAll(async () => {
    try {
      setWritable(join(journal, "entries", year), true);
    } catch {
      // Already writable.
    }
    await session?.stop();
  });

  const notice = () =>
    inPage<string>(session, `async () => document.querySelector(".app__notice")?.textContent ?? ""`);
  const fieldValue = () =>
    inPage<string>(session, `async () => document.querySelector(".write-view textarea").value`);

  it("keeps the text and says so when the folder turns read-only, and saves everything once it is writable", async () => {
    const field = await textarea(session);
    await field.click();
    await field.sendKeys("First words.");
    const name = await waitUntil(() => entryFiles(journal)[0], "the first save", 10_000);

    setWritable(join(journal, "entries", year), false);
    await field.sendKeys(" More words.");
    await waitUntil(async () => (await notice()).startsWith("Not saved — ") || undefined, "the failure notice", 10_000);
    await screenshot(session, "write-read-only");
    expect(await fieldValue()).toBe("First words. More words.");
    expect(parseEntry(readEntry(journal, name)).body).toBe("First words.");

    setWritable(join(journal, "entries", year), true);
    await field.sendKeys(" Last.");
    await waitUntil(
      () => parseEntry(readEntry(journal, name)).body === "First words. More words. Last." || undefined,
      "the retried save",
      10_000,
    );
  });

  it("keeps the text and names the problem when the folder vanishes, and saves once it is back", async () => {
    const field = await textarea(session);
    const name = entryFiles(journal)[0];
    renameSync(journal, `${journal}-moved`);
    await field.sendKeys(" Gone?");
    await waitUntil(async () => (await notice()).includes("can’t be found") || undefined, "the missing-folder notice", 10_000);
    expect(await fieldValue()).toBe("First words. More words. Last. Gone?");

    renameSync(`${journal}-moved`, journal);
    await field.sendKeys(" Back.");
    await waitUntil(
      () => parseEntry(readEntry(journal, name)).body === "First words. More words. Last. Gone? Back." || undefined,
      "the save after the folder came back",
      10_000,
    );
  });
});
