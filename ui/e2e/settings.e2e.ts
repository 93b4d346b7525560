// The Settings page of the real program: preferences chosen there survive a restart, and the
// About section's update check goes over HTTPS to a feed this test serves itself. The automation build's feed origin is this server (config/CMakeLists.txt) and its engine
// accepts this server's certificate (ui/e2e/fixtures/update-feed), so nothing leaves the machine.
import { readFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { createServer, type Server } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { By, Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { programVersion } from "../build/programVersion";
import { openPage, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";

// Must match NIMBREL_TEST_UPDATE_FEED_ORIGIN, which the automation build was made with.
const FEED_HOST = "127.0.0.1";
const FEED_PORT = 47613;
const fixtures = fileURLToPath(new URL("./fixtures/update-feed/", import.meta.url));

// Starts the program on a journal folder and waits for the App to be ready.
async function startOnJournal(journal: string, home?: string): Promise<NimbrelSession> {
  const session = await startNimbrel({ home, settings: { rootPath: journal } });
  await openPage(session, "index.html");
  await waitUntil(
    () => session.driver.executeScript<boolean>(`return !!document.querySelector(".app__main > *")`),
    "the journal to open",
  );
  return session;
}

async function press(session: NimbrelSession, ...keys: string[]): Promise<void> {
  await session.driver.findElement(By.css("body")).sendKeys(Key.chord(...keys));
}

async function openSettings(session: NimbrelSession): Promise<void> {
  await press(session, Key.CONTROL, ",");
  await waitUntil(() => session.driver.executeScript<boolean>(`return !!document.getElementById("settings-about")`), "the Settings page");
}

function buttonNamed(session: NimbrelSession, label: string) {
  return session.driver.findElement(By.xpath(`//button[normalize-space()=${JSON.stringify(label)}]`));
}

function checkboxNamed(session: NimbrelSession, label: string) {
  return session.driver.findElement(
    By.xpath(`//label[@class="settings-toggle"][span[normalize-space()=${JSON.stringify(label)}]]/input`),
  );
}

interface ShownPreferences {
  active: string[];
  ticked: Record<string, boolean>;
  stored: Record<string, string | null>;
  theme: string | null;
}

function shownPreferences(session: NimbrelSession): Promise<ShownPreferences> {
  return session.driver.executeScript<ShownPreferences>(`
    const ticked = {};
    for (const row of document.querySelectorAll(".settings-toggle")) {
      ticked[row.querySelector(".settings-toggle__label").textContent] = row.querySelector("input").checked;
    }
    const stored = {};
    for (const key of ["nimbrel-appearance", "nimbrel-new-entry-button", "nimbrel:notes-view", "nimbrel:record-replay",
      "nimbrel:reflect-engagement", "nimbrel:italic-marker"]) stored[key] = localStorage.getItem(key);
    return {
      active: Array.from(document.querySelectorAll(".appearance-toggle__btn--active"), (b) => b.textContent),
      ticked,
      stored,
      theme: document.documentElement.getAttribute("data-theme"),
    };
  `);
}

describe("preferences", () => {
  it("chosen in Settings, they survive a restart of the program", async () => {
    const journal = await mkdtemp(join(tmpdir(), "nimbrel-settings-journal-"));
    try {
      const first = await startOnJournal(journal);
      try {
        await openSettings(first);
        await buttonNamed(first, "Dark").click();
        for (const label of ["Show the new-entry button", "Write italics with underscores", "Read footnotes traditionally", "Record writing process"]) {
          await checkboxNamed(first, label).click();
        }
        await waitUntil(async () => (await shownPreferences(first)).stored["nimbrel:record-replay"] === "off", "the last change to be stored");
      } finally {
        await first.stop();
      }

      const again = await startOnJournal(journal, first.home);
      try {
        // The stored appearance is applied before the App's first render, Settings or not.
        expect(await again.driver.executeScript(`return document.documentElement.getAttribute("data-theme")`)).toBe("dark");
        await openSettings(again);
        expect(await shownPreferences(again)).toEqual({
          active: ["Dark"],
          ticked: {
            "Show the new-entry button": false,
            "Write italics with underscores": true,
            "Read footnotes traditionally": true,
            "Record writing process": false,
            "Respond to highlights and notes": true,
          },
          stored: {
            "nimbrel-appearance": "dark",
            "nimbrel-new-entry-button": "off",
            "nimbrel:notes-view": "traditional",
            "nimbrel:record-replay": "off",
            "nimbrel:reflect-engagement": "on",
            "nimbrel:italic-marker": "_",
          },
          theme: "dark",
        });
      } finally {
        await again.stop();
      }
    } finally {
      await rm(journal, { recursive: true, force: true });
    }
  });
});

interface FeedAnswer {
  status: number;
  body: string;
  type?: string;
  // Without it the engine refuses the cross-origin answer, as it would a misconfigured server.
  cors?: boolean;
}

describe("the update check", () => {
  let session: NimbrelSession;
  let server: Server;
  let journal: string | undefined;
  let answer: FeedAnswer = { status: 200, body: "{}" };
  const requests: Array<{ path: string; origin: string | undefined }> = [];

  beforeAll(async () => {
    server = createServer(
      { key: readFileSync(join(fixtures, "key.pem")), cert: readFileSync(join(fixtures, "cert.pem")) },
      (request, response) => {
        requests.push({ path: request.url ?? "", origin: request.headers.origin });
        const headers: Record<string, string> = { "Content-Type": answer.type ?? "application/json" };
        if (answer.cors !== false) headers["Access-Control-Allow-Origin"] = "*";
        response.writeHead(answer.status, headers);
        response.end(answer.body);
      },
    );
    await new Promise<void>((resolve, reject) => {
      server.once("error", reject);
      server.listen(FEED_PORT, FEED_HOST, () => resolve());
    });
    journal = await mkdtemp(join(tmpdir(), "nimbrel-settings-journal-"));
    session = await startOnJournal(journal);
  });

  afterAll(async () => {
    await session?.stop();
    await new Promise((resolve) => server?.close(resolve));
    if (journal) await rm(journal, { recursive: true, force: true });
  });

  function resultLine(): Promise<string | null> {
    return session.driver.executeScript<string | null>(`
      const about = document.getElementById("settings-about");
      if (!about) return null;
      const button = Array.from(about.querySelectorAll("button")).find((b) => b.textContent === "Check for updates");
      if (!button || button.disabled) return null;
      const lines = about.querySelectorAll(".settings-section__detail");
      return lines.length === 4 ? lines[0].textContent : null;
    `);
  }

  const download = "https://nimbrel.app/download";
  // The version the program was built with, and the next one.
  const version = programVersion();
  const newer = version.replace(/\d+$/, (last) => String(Number(last) + 1));

  it("the palette's Check for updates opens Settings at About and runs exactly one check; coming back runs none", async () => {
    answer = { status: 200, body: JSON.stringify({ version, url: download }) };
    const before = requests.length;
    // The flash lasts 1.5 s, which a loaded machine's check can outlast: the page notes it as it happens.
    await session.driver.executeScript(`
      window.aboutSummoned = false;
      new MutationObserver(() => {
        if (document.querySelector("#settings-about.settings-section--summoned")) window.aboutSummoned = true;
      }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });
    `);
    await press(session, Key.CONTROL, "k");
    const input = await waitUntil(async () => (await session.driver.findElements(By.css(".prompter__input")))[0], "the palette");
    await input.sendKeys("Check for updates", Key.ENTER);
    await waitUntil(async () => (await resultLine()) === "You're on the latest version." || undefined, "the check's result");
    expect(await session.driver.executeScript(`return window.aboutSummoned`)).toBe(true);
    expect(requests.length - before).toBe(1);
    // The About section names the version the host was built with.
    expect(
      await session.driver.executeScript(`return document.querySelector("#settings-about .settings-section__value").textContent`),
    ).toBe(`Nimbrel ${version}`);

    // Back to where Settings was opened from, and in again with Ctrl+,: the request is served.
    await press(session, Key.ESCAPE);
    await waitUntil(async () => !(await session.driver.executeScript<boolean>(`return !!document.querySelector(".settings-view")`)), "Settings to close");
    await openSettings(session);
    expect(await resultLine()).toBeNull();
    // A check the button starts must be the second request: none came in between.
    await buttonNamed(session, "Check for updates").click();
    await waitUntil(async () => (await resultLine()) === "You're on the latest version." || undefined, "the button's check");
    expect(requests.length - before).toBe(2);
  });

  it.each<[string, FeedAnswer, string]>([
    ["the same version", { status: 200, body: JSON.stringify({ version, url: download }) }, "You're on the latest version."],
    [
      "a newer version",
      { status: 200, body: JSON.stringify({ version: newer, url: download, notes: "Fixes" }) },
      `Version ${newer} is available — download it at ${download} Copy link`,
    ],
    ["status 404", { status: 404, body: "Not found", type: "text/plain" }, "Server responded 404. Try again later."],
    [
      "an http download address",
      { status: 200, body: JSON.stringify({ version: "1.0.11", url: "http://nimbrel.app/download" }) },
      "Malformed update information. Try again later.",
    ],
    ["HTML instead of JSON", { status: 200, body: "<html><body>Hello</body></html>", type: "text/html" }, "Could not reach the update server. Try again later."],
    ["a refused cross-origin answer", { status: 200, body: JSON.stringify({ version: "1.0.11", url: download }), cors: false }, "Could not reach the update server. Try again later."],
  ])("%s", async (_title, feed, shown) => {
    answer = feed;
    const before = requests.length;
    await buttonNamed(session, "Check for updates").click();
    await waitUntil(async () => (await resultLine()) === shown || undefined, `"${shown}"`).catch(async (error) => {
      throw new Error(`${String(error)}; shown: ${await resultLine()}`);
    });
    expect(requests.slice(before)).toEqual([{ path: "/nimbrel/latest.json", origin: "nimbrel://localhost" }]);
  });
});
