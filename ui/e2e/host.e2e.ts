// The host program end to end: its window, the bridge's refusals and policy, link clicks, the
// native menu and its keys, the menu-bar command, and the files it keeps for the user.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startDisplay } from "./support/display";
import { prepareHome } from "./support/home";
import {
  binaryPath,
  callHost,
  delay,
  inPage,
  isProgramRunning,
  openedLinks,
  screenshotDesktop,
  startNimbrel,
  waitUntil,
  windowGeometry,
  windowId,
  xdotool,
  type NimbrelSession,
} from "./support/nimbrel";

const harness = "e2e/harness.html";

// Records what reaches the page: the host's events and the keys the page itself receives.
const recordPageInput = `async () => {
  const listening = window.__recorded !== undefined;
  window.__recorded = { events: [], keys: [] };
  if (listening) return;
  window.addEventListener("nimbrel-bridge-event", (event) => window.__recorded.events.push(event.detail));
  window.addEventListener("keydown", (event) => window.__recorded.keys.push((event.ctrlKey ? "ctrl+" : "") + event.key));
}`;

async function recorded(session: NimbrelSession): Promise<{ events: unknown[]; keys: string[] }> {
  return inPage(session, "async () => window.__recorded");
}

// Opens a submenu of the menu bar with a click, then picks an item with the keyboard, which the
// open menu holds: steady where item offsets depend on the theme's fonts.
async function chooseMenuItem(session: NimbrelSession, submenuX: number, downPresses: number): Promise<void> {
  const id = await windowId(session);
  await xdotool(session, "mousemove", "--window", id, String(submenuX), "12", "click", "1");
  await delay(300);
  for (let i = 0; i < downPresses; i++) await xdotool(session, "key", "Down");
  await xdotool(session, "key", "Return");
}

const menuX = { file: 18, edit: 58, help: 204 };

// openbox toggles maximizing on a double click on the title bar, just above the client area.
async function toggleMaximizedByTitleBar(session: NimbrelSession): Promise<void> {
  await xdotool(session, "mousemove", "--window", await windowId(session), "300", "0");
  const location = await xdotool(session, "getmouselocation", "--shell");
  const x = Number(location.match(/X=(\d+)/)?.[1]);
  const y = Number(location.match(/Y=(\d+)/)?.[1]);
  await xdotool(session, "mousemove", String(x), String(Math.max(0, y - 8)), "click", "--repeat", "2", "--delay", "80", "1");
}

describe("the window and the bridge", () => {
  let session: NimbrelSession;

  beforeAll(async () => {
    session = await startNimbrel({ page: harness });
  });
  afterAll(async () => {
    await session?.stop();
  });

  it("opens a 1024 x 768 window titled Nimbrel, centred, that cannot shrink below 640 x 480", async () => {
    const id = await windowId(session);
    expect(await xdotool(session, "getwindowname", id)).toBe("Nimbrel");
    const first = await windowGeometry(session);
    expect([first.width, first.height]).toEqual([1024, 768]);
    // The screen is 1280 wide; the frame adds a pixel or two on each side.
    expect(Math.abs(first.x + first.width / 2 - 640)).toBeLessThanOrEqual(4);

    await xdotool(session, "windowsize", id, "300", "200");
    const shrunk = await waitUntil(async () => {
      const now = await windowGeometry(session);
      return now.width !== 1024 ? now : undefined;
    }, "the window to take its new size");
    expect([shrunk.width, shrunk.height]).toEqual([640, 480]);
    await xdotool(session, "windowsize", id, "1024", "768");
  });

  it("answers refused and malformed commands with the host's own texts", async () => {
    const cases: Array<[string, unknown, number, string]> = [
      ["plugin:window|set_size", { width: 10, height: 10 }, 400, "Command plugin:window|set_size not allowed by ACL"],
      ["plugin:window|close", {}, 400, "Command plugin:window|close not allowed by ACL"],
      ["set_menu_hidden", {}, 400, "command set_menu_hidden missing required key hidden"],
      ["set_traffic_lights_hidden", { hidden: true }, 200, "null"],
    ];
    for (const [command, args, status, body] of cases) {
      expect(await callHost(session, command, args), command).toMatchObject({ status, body });
    }
    const wrongType = await callHost(session, "set_menu_hidden", { hidden: "yes" });
    expect(wrongType.status).toBe(400);
    expect(wrongType.body).toMatch(/^invalid args `hidden` for command `set_menu_hidden`: .+/);
    const unknown = await callHost(session, "no_such_command", {});
    expect(unknown.status).toBe(400);
    expect(unknown.body).toContain("no_such_command");
  });

  it("blocks inline scripts and eval under the page's policy", async () => {
    const outcome = await inPage<{ inlineRan: boolean; evalBlocked: boolean; violations: string[] }>(
      session,
      `async () => {
        const violations = [];
        document.addEventListener("securitypolicyviolation", (event) => violations.push(event.effectiveDirective));
        const script = document.createElement("script");
        script.textContent = "window.__inlineRan = true";
        document.body.append(script);
        let evalBlocked = false;
        try { eval("1"); } catch { evalBlocked = true; }
        await new Promise((resolve) => setTimeout(resolve, 100));
        return { inlineRan: window.__inlineRan === true, evalBlocked, violations };
      }`,
    );
    expect(outcome.inlineRan).toBe(false);
    expect(outcome.evalBlocked).toBe(true);
    expect(outcome.violations).toContain("script-src-elem");
  });

  it("sends a link click to the desktop only for new-window clicks on web, mail and phone addresses", async () => {
    const cases: Array<{ name: string; href: string; target?: string; modifier?: string; button?: number; sent: boolean }> = [
      { name: "plain click", href: "https://example.com/plain", sent: false },
      { name: "ctrl click", href: "https://example.com/ctrl", modifier: "ctrl", sent: true },
      { name: "shift click", href: "https://example.com/shift", modifier: "shift", sent: true },
      { name: "target _blank", href: "https://example.com/blank", target: "_blank", sent: true },
      { name: "alt held", href: "https://example.com/alt", target: "_blank", modifier: "alt", sent: false },
      { name: "middle button", href: "https://example.com/middle", target: "_blank", button: 2, sent: false },
      { name: "file address", href: "file:///etc/hostname", target: "_blank", sent: false },
      { name: "mail address", href: "mailto:someone@example.com", target: "_blank", sent: true },
    ];
    const id = await windowId(session);
    for (const link of cases) {
      const before = openedLinks(session).length;
      const box = await inPage<{ x: number; y: number }>(
        session,
        `async (_load, href, target) => {
          document.body.replaceChildren();
          const anchor = document.createElement("a");
          anchor.href = href;
          if (target) anchor.target = target;
          anchor.textContent = "the link";
          anchor.style.cssText = "position:fixed;left:200px;top:200px;font-size:40px";
          document.body.append(anchor);
          const rect = anchor.getBoundingClientRect();
          return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
        }`,
        link.href,
        link.target ?? null,
      );
      // The page starts below the menu bar; xdotool places the pointer in window coordinates.
      const menuBarHeight = await inPage<number>(session, "async () => 768 - window.innerHeight");
      await xdotool(session, "mousemove", "--window", id, String(box.x), String(box.y + menuBarHeight));
      const click = ["click", String(link.button ?? 1)];
      if (link.modifier) await xdotool(session, "keydown", link.modifier, ...click, "keyup", link.modifier);
      else await xdotool(session, ...click);
      if (link.sent) {
        await waitUntil(() => openedLinks(session).length > before || undefined, `${link.name} to be opened`);
        expect(openedLinks(session).at(-1), link.name).toBe(link.href);
      } else {
        await delay(400);
        expect(openedLinks(session).length, link.name).toBe(before);
      }
      // Whatever the click did, the window still shows the interface.
      expect(await inPage(session, "async () => location.href"), link.name).toBe(`nimbrel://localhost/${harness}`);
    }
  });

  it("hides the menu bar twice and shows it again", async () => {
    const height = () => inPage<number>(session, "async () => window.innerHeight");
    const shown = await height();
    expect(shown).toBeLessThan(768);
    for (const hidden of [true, true]) {
      expect(await callHost(session, "set_menu_hidden", { hidden })).toMatchObject({ status: 200, body: "null" });
      await waitUntil(async () => (await height()) === 768 || undefined, "the menu bar to hide");
    }
    expect(await callHost(session, "set_menu_hidden", { hidden: false })).toMatchObject({ status: 200, body: "null" });
    await waitUntil(async () => (await height()) === shown || undefined, "the menu bar to come back");
  });

  it("forwards menu clicks on the application's items as nimbrel:menu, and nothing for the predefined ones", async () => {
    await inPage(session, recordPageInput);
    await chooseMenuItem(session, menuX.file, 1); // New Entry
    await waitUntil(async () => (await recorded(session)).events.length > 0 || undefined, "the menu event");
    await chooseMenuItem(session, menuX.help, 3); // Check for Updates…, past the separator
    await waitUntil(async () => (await recorded(session)).events.length > 1 || undefined, "the second menu event");
    await chooseMenuItem(session, menuX.edit, 5); // Copy
    await delay(400);
    expect((await recorded(session)).events).toEqual([
      { event: "nimbrel:menu", payload: "new-entry" },
      { event: "nimbrel:menu", payload: "check-updates" },
    ]);
  });

  it("shows the About box from the Help menu without an event", async () => {
    await inPage(session, recordPageInput);
    await chooseMenuItem(session, menuX.help, 4); // About Nimbrel
    const about = await waitUntil(
      async () => (await xdotool(session, "search", "--onlyvisible", "--name", "^About Nimbrel$").catch(() => "")) || undefined,
      "the About box",
    );
    await screenshotDesktop(session, "host-about-box");
    await xdotool(session, "windowactivate", "--sync", about.split("\n")[0], "key", "Escape");
    expect((await recorded(session)).events).toEqual([]);
  });

  it("answers the folder dialog with nothing when the user cancels it", async () => {
    await inPage(
      session,
      `async () => {
        window.__dialogAnswer = fetch("ipc://localhost/" + encodeURIComponent("plugin:dialog|open"), {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ options: { directory: true, multiple: false } }),
        }).then(async (response) => ({ status: response.status, body: await response.text() }));
      }`,
    );
    const chooser = await waitUntil(
      async () => (await xdotool(session, "search", "--onlyvisible", "--name", "^Choose a Folder$").catch(() => "")) || undefined,
      "the folder dialog",
    );
    await screenshotDesktop(session, "host-folder-dialog");
    await xdotool(session, "windowactivate", "--sync", chooser.split("\n")[0], "key", "Escape");
    expect(await inPage(session, "async () => window.__dialogAnswer")).toEqual({ status: 200, body: "null" });
  });

  it("leaves Ctrl+N typed into the page to the page", async () => {
    const id = await windowId(session);
    await xdotool(session, "mousemove", "--window", id, "600", "500", "click", "1");
    await inPage(session, recordPageInput);
    await xdotool(session, "key", "ctrl+n");
    await waitUntil(async () => (await recorded(session)).keys.includes("ctrl+n") || undefined, "the page to get Ctrl+N");
    await delay(300);
    const seen = await recorded(session);
    expect(seen.keys.filter((key) => key === "ctrl+n")).toHaveLength(1);
    expect(seen.events).toEqual([]);
    expect(isProgramRunning(session)).toBe(true);
  });
});

describe("the files kept for the user", () => {
  it("keeps the window's size and place across a restart", async () => {
    const first = await startNimbrel();
    const id = await windowId(first);
    await xdotool(first, "windowsize", id, "900", "640");
    await xdotool(first, "windowmove", id, "150", "60");
    const placed = await waitUntil(async () => {
      const now = await windowGeometry(first);
      return now.width === 900 && now.height === 640 && now.x !== (1280 - 1024) / 2 ? now : undefined;
    }, "the window to move and resize");
    await delay(200);
    await first.stop();

    const saved = JSON.parse(readFileSync(join(first.configDir, ".window-state.json"), "utf8")).main;
    expect(saved).toMatchObject({ width: 900, height: 640, maximized: false, visible: true, decorated: true });

    const second = await startNimbrel({ home: first.home });
    try {
      await delay(300);
      expect(await windowGeometry(second)).toEqual(placed);
    } finally {
      await second.stop();
    }
  });

  it("brings a window closed while maximized back maximized, over its last normal place and size", async () => {
    const first = await startNimbrel();
    const id = await windowId(first);
    await xdotool(first, "windowsize", id, "900", "640");
    await xdotool(first, "windowmove", id, "150", "60");
    const normal = await waitUntil(async () => {
      const now = await windowGeometry(first);
      return now.width === 900 && now.x !== (1280 - 1024) / 2 ? now : undefined;
    }, "the window to move and resize");
    await toggleMaximizedByTitleBar(first);
    await waitUntil(async () => (await windowGeometry(first)).width === 1280 || undefined, "the window to maximize");
    await delay(200);
    await first.stop();
    const saved = JSON.parse(readFileSync(join(first.configDir, ".window-state.json"), "utf8")).main;
    expect(saved).toMatchObject({ width: 900, height: 640, maximized: true });
    expect([saved.prev_x, saved.prev_y]).not.toEqual([saved.x, saved.y]);

    // Coming back maximized is a restore, not a move: the saved record stays as it was.
    const second = await startNimbrel({ home: first.home });
    await waitUntil(async () => (await windowGeometry(second)).width === 1280 || undefined, "the window to come back maximized");
    await delay(500);
    await second.stop();
    expect(JSON.parse(readFileSync(join(first.configDir, ".window-state.json"), "utf8")).main).toEqual(saved);

    const third = await startNimbrel({ home: first.home });
    try {
      await waitUntil(async () => (await windowGeometry(third)).width === 1280 || undefined, "the window to come back maximized");
      await toggleMaximizedByTitleBar(third);
      await waitUntil(async () => (await windowGeometry(third)).width === 900 || undefined, "the window to unmaximize");
      expect(await windowGeometry(third)).toEqual(normal);
    } finally {
      await third.stop();
    }
  });

  it("puts the log file, the settings file and the web engine's data where they belong", async () => {
    const session = await startNimbrel({ page: harness });
    try {
      const rid = await callHost(session, "plugin:store|load", {
        path: "nimbrel.json",
        options: { autoSave: true, defaults: {} },
      });
      expect(rid.status).toBe(200);
      const store = Number(rid.body);
      await callHost(session, "plugin:store|set", { rid: store, key: "rootPath", value: "/home/someone/Journal" });
      expect(await callHost(session, "plugin:store|save", { rid: store })).toMatchObject({ status: 200 });
      await inPage(session, `async () => localStorage.setItem("nimbrel-e2e", "kept")`);

      expect(readFileSync(join(session.configDir, "nimbrel.json"), "utf8")).toBe(
        '{\n  "rootPath": "/home/someone/Journal"\n}',
      );
      const log = join(session.dataDir, "logs", "Nimbrel.log");
      expect(existsSync(log)).toBe(true);
      expect(statSync(session.dataDir).isDirectory()).toBe(true);
    } finally {
      await session.stop();
    }
    const again = await startNimbrel({ home: session.home, page: harness });
    try {
      expect(await inPage(again, `async () => localStorage.getItem("nimbrel-e2e")`)).toBe("kept");
    } finally {
      await again.stop();
    }
  });
});

describe("start-up failures", () => {
  // The program started by hand, as a desktop would, with what stands in its way.
  async function startBlocked(block: (dataDir: string) => void, withDisplay = true) {
    const layout = prepareHome();
    block(layout.dataDir);
    const env: NodeJS.ProcessEnv = {
      PATH: process.env.PATH,
      HOME: layout.home,
      XDG_CONFIG_HOME: layout.configHome,
      XDG_DATA_HOME: layout.dataHome,
      XDG_CACHE_HOME: layout.cacheHome,
      XDG_RUNTIME_DIR: layout.runtimeDir,
      NO_AT_BRIDGE: "1",
      DBUS_SESSION_BUS_ADDRESS: "disabled:",
    };
    const display = withDisplay ? await startDisplay(env) : undefined;
    try {
      const run = spawnSync(binaryPath(), [], {
        env: display ? { ...env, DISPLAY: display.display } : env,
        encoding: "utf8",
        timeout: 60_000,
      });
      return { status: run.status, stderr: run.stderr.trim() };
    } finally {
      await display?.stop();
    }
  }

  it.each([
    ["no display", () => undefined, false, /^error while running the application: cannot open the display$/],
    [
      "the web engine's data folder cannot be made",
      (dataDir: string) => writeFileSync(dataDir, "in the way"),
      true,
      /^error while setting up the application: cannot create the web engine's data folder .+/,
    ],
    [
      "the log folder cannot be made",
      (dataDir: string) => {
        mkdirSync(dataDir, { recursive: true });
        writeFileSync(join(dataDir, "logs"), "in the way");
      },
      true,
      /^error while setting up the application: .+/,
    ],
  ])("ends with status 101 and one message when %s", async (_name, block, withDisplay, message) => {
    const outcome = await startBlocked(block, withDisplay);
    expect(outcome.status).toBe(101);
    expect(outcome.stderr.split("\n").at(-1)).toMatch(message);
  });
});
