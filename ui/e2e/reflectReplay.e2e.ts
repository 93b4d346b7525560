// Reflect and the replay player in the real engine, over a journal on disk: the standout is typed
// out the way its replay file recorded it, and watching it plays the entry's writing on to exactly
// the text that was saved.
import { mkdir, mkdtemp, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { Origin } from "selenium-webdriver";
import { afterAll, beforeAll, expect, it } from "vitest";
import { prepareHome } from "../driver/home";
import { inPage, screenshot, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";

const STANDOUT = "I think the quiet mornings are what I miss most.";
const QUESTION = "Why do I keep coming back to this same place again?";
const CREATED = "2024-03-14T07:45:00.000+05:30";
const ENTRY = "2024/2024-03-14_074500_c0de.md";
const OPENING = "Morning.\n\n";
const BODY = `${OPENING}${STANDOUT}\n\n${QUESTION}`;

let session: NimbrelSession;
let journal: string;

// One session that found the body with its opening line and typed the rest a key at a time, with
// one long pause before the question.
function replayLines(): string {
  const lines: object[] = [{ type: "meta", t: 0, sessionId: "b6f1", startedAt: CREATED, initialText: OPENING }];
  let t = 0;
  const rest = BODY.slice(OPENING.length);
  for (let i = 0; i < rest.length; i++) {
    t += rest[i] === "W" && rest[i - 1] === "\n" ? 6000 : 80;
    lines.push({ type: "insert", t, pos: OPENING.length + i, text: rest[i] });
  }
  lines.push({ type: "commit", t: t + 500, reason: "done" });
  return lines.map((line) => JSON.stringify(line)).join("\n") + "\n";
}

async function seedJournal(root: string): Promise<void> {
  const entry = [
    "---",
    "id: 3f0c1d2e-0000-4000-8000-00000000c0de",
    `created: ${CREATED}`,
    `modified: ${CREATED}`,
    "source: written",
    "---",
    "",
    BODY,
  ].join("\n");
  await mkdir(join(root, "entries", "2024", "2024-03-14_074500_c0de", "replays"), { recursive: true });
  await writeFile(join(root, "entries", ENTRY), entry);
  await writeFile(join(root, "entries", "2024", "2024-03-14_074500_c0de", "replays", "2024-03-14T07-45-00.000+05-30.jsonl"), replayLines());
  await mkdir(join(root, "meta"), { recursive: true });
  const meta = { id: "3f0c1d2e-0000-4000-8000-00000000c0de", filename: ENTRY, created: CREATED, modified: CREATED, source: "written", preview: "Morning.", hasPhotos: false, highlights: [] };
  await writeFile(join(root, "meta", "index.json"), JSON.stringify({ version: 2, metas: [meta] }));
}

beforeAll(async () => {
  const home = prepareHome();
  journal = await mkdtemp(join(home.home, "journal-"));
  await seedJournal(journal);
  session = await startNimbrel({ home: home.home, settings: { rootPath: journal } });
});

afterAll(async () => {
  await session?.stop();
});

const liveText = `async () => {
  const live = document.querySelector(".reflection__quote-live");
  return live ? { text: live.textContent, done: document.querySelector(".reflection__type-caret--done") !== null } : null;
}`;

it("opens on Reflect with the standout typed as it was written, and watching it plays on to exactly the saved text", async () => {
  // Caught mid-sentence: typed, not faded in whole.
  const partial = await waitUntil(async () => {
    const live = await inPage<{ text: string; done: boolean } | null>(session, liveText);
    if (live?.done) throw new Error(`typing was over before it was seen under way: ${live.text}`);
    return live && live.text.length > 0 && live.text.length < STANDOUT.length ? live.text : undefined;
  }, "the standout to be typed out", 30_000, 20);
  expect(STANDOUT.startsWith(partial)).toBe(true);
  await waitUntil(async () => (await inPage<{ done: boolean } | null>(session, liveText))?.done, "the typing to end");
  expect((await inPage<{ text: string }>(session, liveText)).text).toBe(STANDOUT);
  await waitUntil(
    () => inPage<boolean>(session, `async () => getComputedStyle(document.querySelector(".reflection__question")).opacity === "1"`),
    "the question to be revealed",
    45_000,
  );
  expect(await inPage<string>(session, `async () => document.querySelector(".reflection__question").textContent`)).toBe(`“${QUESTION}”`);
  await screenshot(session, "reflect-typed");

  // The line's controls appear for a hovering mouse; "watch" is offered because the entry has a replay.
  const standout = await session.driver.findElement({ css: ".reflection__standout" });
  await session.driver.actions().move({ origin: standout }).perform();
  const watch = await session.driver.findElement({ css: '.reflection__standout [aria-label="Watch it being written"]' });
  await waitUntil(async () => (await watch.getCssValue("opacity")) === "1", "the line's controls to show");

  // Only controls that can be seen carry the backdrop blur, and a control fading out keeps it
  // until it has faded: the page samples the standout's controls every few milliseconds from
  // before the pointer leaves the line, and the first sample without the blur is a faded one.
  const controlsOf = (line: string) => `getComputedStyle(document.querySelector("${line} .reflection__engage"))`;
  await waitUntil(
    () => inPage<boolean>(session, `async () => ${controlsOf(".reflection__standout")}.opacity === "1"`),
    "the standout's controls to have faded in",
  );
  expect(
    await inPage<string[]>(session, `async () => [${controlsOf(".reflection__standout")}.backdropFilter, ${controlsOf(".reflection__item--question")}.backdropFilter]`),
  ).toEqual(["blur(6px)", "none"]);
  await inPage<null>(
    session,
    `async () => {
      const controls = ${controlsOf(".reflection__standout")};
      const seen = (window.__fadeSamples = []);
      void (async () => {
        for (const until = performance.now() + 3000; performance.now() < until; ) {
          seen.push({ opacity: Number(controls.opacity), blur: controls.backdropFilter });
          if (controls.backdropFilter === "none") break;
          await new Promise((resolve) => setTimeout(resolve, 5));
        }
      })();
      return null;
    }`,
  );
  await session.driver.actions().move({ origin: await session.driver.findElement({ css: ".reflection__period" }) }).perform();
  const fade = await waitUntil(
    async () => {
      const seen = await inPage<Array<{ opacity: number; blur: string }>>(session, "async () => window.__fadeSamples");
      return seen.at(-1)?.blur === "none" ? seen : undefined;
    },
    "the controls to fade out",
  );
  expect(fade.at(-1)).toEqual({ opacity: 0, blur: "none" });

  await session.driver.actions().move({ origin: standout }).perform();
  await waitUntil(async () => (await watch.getCssValue("opacity")) === "1", "the line's controls to show again");
  await watch.click();

  await waitUntil(
    () => inPage<boolean>(session, `async () => document.querySelector('.replay-view button[aria-label="Replay"]') !== null`),
    "the replay to play to its end",
  );
  const ended = await inPage<{ text: string; caret: number; canvases: number; label: string }>(
    session,
    `async () => {
      const text = document.querySelector(".replay-view__text");
      return {
        text: text.value,
        caret: text.selectionStart,
        canvases: document.querySelectorAll("canvas").length,
        label: document.querySelector(".replay-view__strip-label").textContent,
      };
    }`,
  );
  expect(ended).toEqual({ text: BODY, caret: BODY.length, canvases: 0, label: expect.stringMatching(/^Written — /) });

  // The drawn caret stands right after the last character, as a fresh copy of the text laid out
  // like the field puts it (the player reads it from a copy it patches line by line).
  const off = await inPage<{ dx: number; dy: number }>(
    session,
    `async () => {
      const text = document.querySelector(".replay-view__text");
      const drawn = document.querySelector(".replay-view .write-area__caret");
      // The caret is drawn in the frame after the text it follows.
      for (let frame = 0; frame < 2; frame++) await new Promise((resolve) => requestAnimationFrame(resolve));
      const style = getComputedStyle(text);
      const copy = document.createElement("div");
      for (const name of ["fontFamily", "fontSize", "fontWeight", "lineHeight", "letterSpacing", "paddingTop", "paddingRight", "paddingBottom", "paddingLeft", "boxSizing", "overflowWrap", "wordBreak"]) copy.style[name] = style[name];
      copy.style.cssText += ";white-space:pre-wrap;position:absolute;visibility:hidden;left:0;top:0;width:" + text.clientWidth + "px";
      copy.textContent = text.value;
      document.body.append(copy);
      const range = document.createRange();
      range.setStart(copy.firstChild, text.value.length - 1);
      range.setEnd(copy.firstChild, text.value.length);
      const last = [...range.getClientRects()].pop();
      const box = copy.getBoundingClientRect();
      copy.remove();
      const field = text.getBoundingClientRect();
      const caret = drawn.getBoundingClientRect();
      return {
        dx: caret.left - field.left - (last.right - box.left),
        dy: caret.top + caret.height / 2 - field.top - (last.top + last.height / 2 - box.top - text.scrollTop),
      };
    }`,
  );
  expect(Math.abs(off.dx), "caret beside the last character").toBeLessThan(1.5);
  expect(Math.abs(off.dy), "caret on the last line").toBeLessThan(2);
  await screenshot(session, "replay-ended");

  // A click near the start of the track seeks back into the typing and stops there.
  const track = await session.driver.findElement({ css: ".replay-view__track" });
  const box = await track.getRect();
  await session.driver.actions().move({ x: Math.round(box.x + 2), y: Math.round(box.y + box.height / 2), origin: Origin.VIEWPORT }).click().perform();
  const early = await inPage<string>(session, `async () => document.querySelector(".replay-view__text").value`);
  expect(BODY.startsWith(early)).toBe(true);
  expect(early.length).toBeLessThan(BODY.length);
});
