// Start-up over what a journal folder may hold beyond the ordinary: 3,000 entry files and no index,
// a note in the phone inbox far larger than any phone writes, and an inbox that is a link to a
// folder elsewhere. The first view comes without waiting on them, and the page says what it did.
import { mkdir, mkdtemp, readdir, readFile, rm, symlink, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterEach, describe, expect, it } from "vitest";
import { generatedJournal } from "../driver/generatedJournal";
import { inPage, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";

const text = (session: NimbrelSession, selector: string) =>
  inPage<string | null>(session, `async (load, selector) => document.querySelector(selector)?.textContent ?? null`, selector);

const firstView = (session: NimbrelSession) =>
  waitUntil(async () => (await inPage<number>(session, `async () => document.querySelectorAll(".app__main > *").length`)) > 0 || undefined, "the first view");

describe("start-up beside large or odd inputs", () => {
  let session: NimbrelSession | undefined;
  afterEach(async () => {
    await session?.stop();
    session = undefined;
  });

  it("shows a folder of 3,000 entry files without an index at once, then indexes them with their count on screen", async () => {
    const journal = await generatedJournal("no-index", { withIndex: false });
    session = await startNimbrel({ settings: { rootPath: journal.root } });
    await firstView(session);
    const shown = await waitUntil(async () => (await text(session!, ".app__indexing")) ?? undefined, "the indexing mark", 10_000);
    expect(shown).toMatch(/^Indexing [\d,]+ of 3,000 entries…$/);
    await waitUntil(async () => (await text(session!, ".app__indexing")) === null || undefined, "the indexing to finish", 90_000);
    const index = JSON.parse(await readFile(join(journal.root, "meta", "index.json"), "utf8")) as { metas: { id: string }[] };
    expect(new Set(index.metas.map((meta) => meta.id))).toEqual(new Set(journal.metas.map((meta) => meta.id)));
    // What was indexed is what the Timeline lists.
    await (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(Key.CONTROL, "2"));
    await waitUntil(async () => (await text(session!, ".timeline-view article")) ?? undefined, "the Timeline's cards");
  });

  it.each([
    ["a note far larger than any phone writes", "large"],
    ["an inbox that is a link to a folder elsewhere", "link"],
  ])("opens beside %s and says why it was left", async (_label, shape) => {
    const journal = await generatedJournal(`inbox-${shape}`, { entries: 20 });
    const outside = await mkdtemp(join(tmpdir(), "nimbrel-outside-"));
    try {
      let message: string;
      if (shape === "large") {
        await mkdir(join(journal.root, "inbox"), { recursive: true });
        await writeFile(join(journal.root, "inbox", "a-long-paste.txt"), "A very long line of a pasted note.\n".repeat(1_500_000));
        message = "“a-long-paste.txt” is larger than 2 MB and stayed in the inbox — split it into smaller notes to bring it in.";
      } else {
        await writeFile(join(outside, "theirs.md"), "Not the journal's own.");
        await symlink(outside, join(journal.root, "inbox"));
        message = "The inbox folder is a link to a folder elsewhere, so it was not swept — make it a plain folder inside the journal folder.";
      }
      session = await startNimbrel({ settings: { rootPath: journal.root } });
      await firstView(session);
      expect(await waitUntil(async () => (await text(session!, ".app__notice")) ?? undefined, "the notice")).toBe(message);
      if (shape === "large") expect(await readdir(join(journal.root, "inbox"))).toContain("a-long-paste.txt");
      else expect(await readdir(outside)).toEqual(["theirs.md"]);
    } finally {
      await rm(outside, { recursive: true, force: true });
    }
  });
});
