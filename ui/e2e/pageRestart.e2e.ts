// The page starting again in the real program: a reload brings the menu bar back, whatever the
// page before had hidden; a web process killed under the interface is followed by the interface
// loaded afresh with what was saved, once per ending and with a log line, and one that keeps dying
// gets a plain error page instead of a loop. A WebDriver session ends with the page's process, so
// the program whose process is killed runs without one and is used through the X server alone.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startDisplay, type VirtualDisplay } from "../driver/display";
import { prepareHome, seedSettings, type UserHome } from "../driver/home";
import { binaryPath, callHost, harnessPage, sessionEnvironment, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";
import { childPids, endProcess, killQuietly, run, startProcess } from "../driver/processes";

const year = String(new Date().getFullYear());

function newJournal(): string {
  const journal = join(mkdtempSync(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-restart-")), "Journal");
  mkdirSync(journal);
  return journal;
}

function processName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

describe("the page starting again", () => {
  let session: NimbrelSession;

  beforeAll(async () => {
    // The harness page hides and shows nothing itself, unlike the writing views.
    session = await startNimbrel({ page: harnessPage });
  });
  afterAll(async () => {
    await session?.stop();
  });

  const innerHeight = () => session.driver.executeScript<number>("return window.innerHeight");
  it("shows the menu bar again when the page reloads", async () => {
    const shown = await innerHeight();
    expect(shown).toBeLessThan(768);
    await callHost(session, "set_menu_hidden", { hidden: true });
    await waitUntil(async () => (await innerHeight()) === 768 || undefined, "the menu bar to hide");
    await session.driver.navigate().refresh();
    await waitUntil(async () => (await innerHeight()) === shown || undefined, "the menu bar to come back");
  });
});

describe("the web process ending under the interface", () => {
  let display: VirtualDisplay;
  let layout: UserHome;
  let env: NodeJS.ProcessEnv;
  let journal: string;
  let program: ReturnType<typeof startProcess>;
  let window: string;

  const xdotool = (...args: string[]) => run("xdotool", args, env);
  const inbox = () => join(journal, "inbox");
  const logText = () => {
    const file = join(layout.dataDir, "logs", "Nimbrel.log");
    return existsSync(file) ? readFileSync(file, "utf8") : "";
  };
  const webProcess = () => childPids(program.pid!).find((pid) => processName(pid).startsWith("WebKitWebProces"));
  // Every entry file of the journal, one after another.
  const entryText = () => {
    const folder = join(journal, "entries", year);
    if (!existsSync(folder)) return "";
    return readdirSync(folder)
      .filter((file) => file.endsWith(".md"))
      .map((file) => readFileSync(join(folder, file), "utf8"))
      .join("\n");
  };
  // Every start of the interface sweeps the journal's inbox, which makes the folder: its coming
  // back says the interface has opened the journal again.
  const interfaceOpened = (what: string) => waitUntil(() => existsSync(inbox()) || undefined, what, 30_000);

  async function killWebProcess(): Promise<void> {
    const killed = await waitUntil(webProcess, "the web process", 30_000);
    rmSync(inbox(), { recursive: true, force: true });
    killQuietly(killed, "SIGKILL");
    await waitUntil(() => {
      const now = webProcess();
      return now !== undefined && now !== killed ? now : undefined;
    }, "a new web process", 30_000);
  }

  // How much of the window is near black.
  const darkShare = async () =>
    Number(
      await run(
        "sh",
        ["-c", `import -window "$0" png:- | convert png:- -colorspace gray -threshold 25% -format "%[fx:1-mean]" info:`, window],
        env,
      ),
    );

  // Typing reaches the interface and is saved: it answers. The inbox comes back while the journal
  // opens, a moment before the draft's field is there to take keys: typed into nothing, the text
  // is typed again.
  async function typeAndSee(text: string): Promise<void> {
    const deadline = Date.now() + 30_000;
    for (;;) {
      await xdotool("mousemove", "--window", window, "500", "300", "click", "1");
      await xdotool("type", "--delay", "20", text);
      const saved = await waitUntil(() => entryText().includes(text) || undefined, `"${text}" to be saved`, 5_000).catch(() => undefined);
      if (saved) return;
      if (Date.now() > deadline) throw new Error(`"${text}" was never saved`);
    }
  }

  beforeAll(async () => {
    layout = prepareHome();
    journal = newJournal();
    seedSettings(layout, { rootPath: journal });
    const base = sessionEnvironment(layout);
    display = await startDisplay(base);
    env = { ...base, DISPLAY: display.display };
    program = startProcess(binaryPath(), [], { env, stdio: "ignore" });
    window = await waitUntil(
      async () => (await xdotool("search", "--onlyvisible", "--pid", String(program.pid), "--name", "^Nimbrel$").catch(() => "")).split("\n")[0] || undefined,
      "the window",
      30_000,
    );
    await interfaceOpened("the journal to open");
  });
  afterAll(async () => {
    await endProcess(program);
    await display?.stop();
  });

  it("loads the interface again when its web process is killed, keeping what was saved", async () => {
    await typeAndSee("Before the crash.");
    await killWebProcess();
    await interfaceOpened("the interface to load again");
    expect(logText()).toContain("the web page's process crashed; loading the interface again (restart 1 of at most 3");
    // The Write view starts a new draft; the saved entry is still there, and typing works again.
    expect(entryText()).toContain("Before the crash.");
    await typeAndSee("After it.");
  });

  it("shows a plain error page once the web process keeps dying, and starts afresh from it", async () => {
    await killWebProcess();
    await interfaceOpened("the second restart");
    await killWebProcess();
    await interfaceOpened("the third restart");
    await killWebProcess();
    await waitUntil(() => logText().includes("showing an error page") || undefined, "the error page");
    expect(logText()).toContain("again after 3 restarts within a minute; showing an error page instead of the interface");
    expect(logText().match(/loading the interface again/g)).toHaveLength(3);
    expect(existsSync(inbox())).toBe(false);

    // The page's one link, "Try again", loads the interface.
    // The error page's dark text on its light ground, where the interface shows none.
    await waitUntil(async () => (await darkShare()) > 0.002 || undefined, "the error page to show");
    await xdotool("key", "Tab");
    await xdotool("key", "Return");
    await interfaceOpened("the interface after Try again");
    await killWebProcess();
    await interfaceOpened("a restart with a fresh allowance");
    expect(logText().match(/loading the interface again/g)).toHaveLength(4);
  });
});
