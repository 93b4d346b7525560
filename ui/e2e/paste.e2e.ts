// Ctrl+V of a photo in the real program: a picture on the X clipboard and a copied image file are
// each pasted with a real key press into the Write view's draft, which gets the photo and its
// reference at the caret as "Add photos…" gives them, and saves both.
import { execFileSync, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { endProcess, startProcess } from "../driver/processes";
import { sessionEnv, startNimbrel, waitUntil, windowId, xdotool, type NimbrelSession } from "../driver/nimbrel";

const year = String(new Date().getFullYear());

describe("pasting a photo into the draft", () => {
  let session: NimbrelSession;
  let journal: string;
  let images: string;
  let clipboardOwner: ChildProcess | undefined;

  beforeAll(async () => {
    const base = mkdtempSync(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-paste-"));
    journal = join(base, "Journal");
    images = join(base, "Pictures");
    mkdirSync(journal);
    mkdirSync(images);
    execFileSync("convert", ["-size", "24x16", "xc:#33aa77", join(images, "screenshot.png")]);
    execFileSync("convert", ["-size", "20x10", "xc:#aa3377", join(images, "Beach day.jpg")]);
    session = await startNimbrel({ settings: { rootPath: journal } });
  });
  afterEach(async () => {
    await endProcess(clipboardOwner);
    clipboardOwner = undefined;
  });
  afterAll(async () => {
    await session?.stop();
  });

  // The clipboard holds what xclip serves for as long as it runs.
  async function putOnClipboard(type: string, file: string): Promise<void> {
    clipboardOwner = startProcess("xclip", ["-quiet", "-selection", "clipboard", "-t", type, "-i", file], {
      env: sessionEnv(session),
      stdio: "ignore",
    });
    await waitUntil(async () => {
      const targets = execFileSync("xclip", ["-o", "-selection", "clipboard", "-t", "TARGETS"], { env: sessionEnv(session) });
      return targets.toString().includes(type) || undefined;
    }, "xclip to own the clipboard");
  }

  const draft = () => session.driver.executeScript<string>('return document.querySelector(".write-view textarea").value');

  function savedEntry(): { text: string; folder: string } | undefined {
    const folder = join(journal, "entries", year);
    if (!existsSync(folder)) return undefined;
    const name = readdirSync(folder).find((file) => file.endsWith(".md"));
    return name ? { text: readFileSync(join(folder, name), "utf8"), folder: join(folder, name.slice(0, -3)) } : undefined;
  }

  it("adds a picture from the clipboard and a copied image file at the caret, and saves them", async () => {
    await waitUntil(async () => (await session.driver.findElements(By.css(".write-view textarea")))[0], "the Write view");
    const id = await windowId(session);
    await xdotool(session, "mousemove", "--window", id, "500", "300", "click", "1");
    await xdotool(session, "type", "--delay", "20", "Morning ");
    await waitUntil(async () => (await draft()) === "Morning " || undefined, "the typed text");

    await putOnClipboard("image/png", join(images, "screenshot.png"));
    await xdotool(session, "key", "ctrl+v");
    await waitUntil(async () => (await draft()).includes("](photo_001.png)") || undefined, "the pasted picture's reference");
    expect(await draft()).toBe("Morning\n\n![](photo_001.png)\n\n");

    await endProcess(clipboardOwner);
    const list = join(images, "list.txt");
    execFileSync("sh", ["-c", `printf 'file://%s\\r\\n' "$1" > "$2"`, "sh", encodeURI(join(images, "Beach day.jpg")), list]);
    await putOnClipboard("text/uri-list", list);
    await xdotool(session, "key", "ctrl+v");
    await waitUntil(async () => (await draft()).includes("](photo_002.jpg)") || undefined, "the pasted file's reference");
    expect(await draft()).toBe("Morning\n\n![](photo_001.png)\n\n![](photo_002.jpg)\n\n");

    // The autosave writes the entry and both photos, byte for byte what was copied.
    const saved = await waitUntil(() => {
      const entry = savedEntry();
      return entry?.text.includes("photo_002.jpg") && existsSync(join(entry.folder, "photo_002.jpg")) ? entry : undefined;
    }, "the entry and its photos to be saved");
    expect(readFileSync(join(saved.folder, "photo_001.png"))).toEqual(readFileSync(join(images, "screenshot.png")));
    expect(readFileSync(join(saved.folder, "photo_002.jpg"))).toEqual(readFileSync(join(images, "Beach day.jpg")));
  });
});
