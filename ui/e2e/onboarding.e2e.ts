// The first-run card in the real engine, answered with the keyboard alone: it holds the page
// until it is answered (Tab cycles its two buttons, nothing behind takes a key or a click), and
// once answered the keys go on into the draft.
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Key, Origin } from "selenium-webdriver";
import { afterEach, describe, expect, it } from "vitest";
import { chooseHomeFolder } from "../driver/folderDialog";
import { writeGeneratedJournal } from "../driver/generatedJournal";
import { inPage, screenshot, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";

interface Focus {
  text: string;
  ring: boolean;
  view: string;
  card: boolean;
}

let session: NimbrelSession | undefined;
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

const press = async (s: NimbrelSession, ...keys: string[]) => (await s.driver.switchTo().activeElement()).sendKeys(...keys);

// What holds the focus (its text, whether it shows its ring), which view is shown, whether the card is.
const focus = (s: NimbrelSession) =>
  inPage<Focus>(
    s,
    `async () => {
      const focused = document.activeElement;
      const ring = !!focused && focused.matches(":focus-visible") && getComputedStyle(focused).outlineStyle !== "none";
      const view = document.querySelector(".write-view") ? "write" : document.querySelector(".reflection") ? "reflection" : "other";
      return { text: focused?.textContent ?? "", ring, view, card: !!document.querySelector(".onboarding-replay") };
    }`,
  );

async function firstRunTo(journal: (home: string) => Promise<void>): Promise<NimbrelSession> {
  const s = await startNimbrel();
  session = s;
  await journal(join(s.home, "My Journal"));
  await chooseHomeFolder(s);
  await waitUntil(async () => (await focus(s)).card || undefined, "the replay card");
  return s;
}

const BUTTONS = ["Yes, record", "No, don't record"];

describe("the first-run card", () => {
  it("cycles its buttons, lets nothing behind act, and hands the keys to the draft once answered", async () => {
    const s = await firstRunTo(async (journal) => {
      mkdirSync(journal);
    });
    await waitUntil(async () => ((await focus(s)).view === "write") || undefined, "the Write view under the card");
    expect(BUTTONS).toContain((await focus(s)).text);

    // Tab and Shift+Tab go round the two buttons, each showing its ring.
    const seen: string[] = [];
    for (const key of [Key.TAB, Key.TAB, Key.TAB, Key.chord(Key.SHIFT, Key.TAB), Key.chord(Key.SHIFT, Key.TAB)]) {
      await press(s, key);
      const now = await focus(s);
      expect(now.ring, `the ring on ${now.text}`).toBe(true);
      seen.push(now.text);
    }
    expect(new Set(seen)).toEqual(new Set(BUTTONS));
    expect(seen[0]).not.toBe(seen[1]);
    expect(seen[3]).toBe(seen[1]);
    await screenshot(s, "onboarding-focus-ring");

    // Keys and clicks meant for what lies behind do nothing: Escape (the draft's Done), the
    // Timeline's chord, a click where the Read button is.
    await press(s, Key.ESCAPE);
    await press(s, Key.chord(Key.CONTROL, "2"));
    const read = await inPage<{ x: number; y: number }>(
      s,
      `async () => { const box = document.querySelector(".write-view__done").getBoundingClientRect(); return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) }; }`,
    );
    await s.driver.actions().move({ origin: Origin.VIEWPORT, x: read.x, y: read.y }).click().perform();
    // A Tab after them arrives after them: it still finds the card, over the Write view.
    await press(s, Key.TAB);
    const after = await focus(s);
    expect(after).toMatchObject({ card: true, view: "write" });
    expect(BUTTONS).toContain(after.text);

    // "Yes, record" with Enter; the next keys land in the draft, caret at its end.
    while ((await focus(s)).text !== "Yes, record") await press(s, Key.TAB);
    await press(s, Key.ENTER);
    await waitUntil(async () => !(await focus(s)).card || undefined, "the card to close");
    await press(s, "Hello");
    const draft = await waitUntil(
      async () =>
        (await inPage<{ value: string; caret: number; drawn: string } | null>(
          s,
          `async () => {
            const input = document.querySelector(".write-view .write-area__input");
            if (document.activeElement !== input || input.value !== "Hello") return null;
            return { value: input.value, caret: input.selectionStart, drawn: document.querySelector(".write-area__render").textContent };
          }`,
        )) ?? undefined,
      "the typing in the draft",
    );
    expect(draft).toEqual({ value: "Hello", caret: 5, drawn: expect.stringContaining("Hello") });
    await screenshot(s, "onboarding-typed");
  });

  it("keeps Reflect's controls out of reach until it is answered", async () => {
    let before: Map<string, string> = new Map();
    const s = await firstRunTo(async (journal) => {
      await writeGeneratedJournal(journal, { entries: 200 });
      before = entryTexts(journal);
    });
    await waitUntil(async () => ((await focus(s)).view === "reflection") || undefined, "Reflect under the card", 60_000);
    for (let tab = 0; tab < 8; tab++) {
      await press(s, Key.TAB);
      const now = await focus(s);
      expect(BUTTONS, "the focus stays on the card").toContain(now.text);
    }
    // Enter on whatever holds the focus answers the card, and nothing behind it was written.
    while ((await focus(s)).text !== "No, don't record") await press(s, Key.TAB);
    await press(s, Key.ENTER);
    await waitUntil(async () => !(await focus(s)).card || undefined, "the card to close");
    expect(await inPage<string | null>(s, `async () => localStorage.getItem("nimbrel:record-replay")`)).toBe("off");
    expect(entryTexts(join(s.home, "My Journal"))).toEqual(before);
    // Typing on Reflect once it is answered starts an entry with those keys.
    await press(s, "Hi");
    await waitUntil(
      async () => (await inPage<string | null>(s, `async () => document.querySelector(".write-view .write-area__input")?.value ?? null`)) === "Hi" || undefined,
      "a new entry begun by typing",
    );
  });
});

function entryTexts(journal: string): Map<string, string> {
  const texts = new Map<string, string>();
  const entries = join(journal, "entries");
  for (const year of readdirSync(entries)) {
    for (const name of readdirSync(join(entries, year)).filter((file) => file.endsWith(".md"))) {
      texts.set(`${year}/${name}`, readFileSync(join(entries, year, name), "utf8"));
    }
  }
  return texts;
}
