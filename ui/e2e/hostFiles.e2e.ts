// What the host keeps for the user across runs (window state, settings, log, the web engine's
// data) and how start-up ends when it cannot keep them.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { startDisplay } from "../driver/display";
import { delay } from "../driver/processes";
import { prepareHome } from "../driver/home";
import {
  binaryPath,
  callHost,
  harnessPage as harness,
  inPage,
  sessionEnvironment,
  startNimbrel,
  waitUntil,
  windowGeometry,
  windowId,
  xdotool,
  type NimbrelSession,
} from "../driver/nimbrel";

// openbox toggles maximizing on a double click on the title bar, just above the client area.
async function toggleMaximizedByTitleBar(session: NimbrelSession): Promise<void> {
  await xdotool(session, "mousemove", "--window", await windowId(session), "300", "0");
  const location = await xdotool(session, "getmouselocation", "--shell");
  const x = Number(location.match(/X=(\d+)/)?.[1]);
  const y = Number(location.match(/Y=(\d+)/)?.[1]);
  await xdotool(session, "mousemove", String(x), String(Math.max(0, y - 8)), "click", "--repeat", "2", "--delay", "80", "1");
}

// Has the host write the window state it has recorded so far, and reads it back.
async function savedWindowState(session: NimbrelSession): Promise<Record<string, unknown>> {
  expect(await callHost(session, "plugin:window-state|save_window_state", {})).toMatchObject({ status: 200 });
  return JSON.parse(readFileSync(join(session.configDir, ".window-state.json"), "utf8")).main;
}

// The host records moves and resizes as the window system reports them, a little after the
// window has changed on screen: wait until what it would write holds them.
async function windowStateRecorded(session: NimbrelSession, holds: (main: Record<string, unknown>) => boolean, what: string) {
  await waitUntil(async () => holds(await savedWindowState(session)) || undefined, what);
}

// Pointer motion sent to the window now reaches the page only after the host has taken in every
// window event before it (one client, one ordered event stream): the host has then seen the
// window's last move, resize or maximizing.
async function hostCaughtUp(session: NimbrelSession): Promise<void> {
  await inPage(
    session,
    `async () => {
      window.__moves = 0;
      if (window.__countsMoves) return;
      window.__countsMoves = true;
      window.addEventListener("mousemove", () => { window.__moves += 1; }, true);
    }`,
  );
  const id = await windowId(session);
  for (const [x, y] of [["40", "300"], ["60", "320"]]) await xdotool(session, "mousemove", "--window", id, x, y);
  await waitUntil(async () => (await inPage<number>(session, "async () => window.__moves")) > 0 || undefined, "the pointer to reach the page");
}

// The host takes the moves and resizes of a window's first moments for the window manager's
// placement (at most 3 s after it is mapped, and 300 ms of quiet): a user's own come after them.
async function startSettled(): Promise<NimbrelSession> {
  const session = await startNimbrel();
  await delay(3400);
  return session;
}

describe("the files kept for the user", () => {
  it("keeps the window's size and place across a restart", async () => {
    const first = await startSettled();
    const id = await windowId(first);
    const initial = await savedWindowState(first);
    await xdotool(first, "windowsize", id, "900", "640");
    await xdotool(first, "windowmove", id, "150", "60");
    const placed = await waitUntil(async () => {
      const now = await windowGeometry(first);
      return now.width === 900 && now.height === 640 && now.x !== (1280 - 1024) / 2 ? now : undefined;
    }, "the window to move and resize");
    await windowStateRecorded(
      first,
      (main) => main.width === 900 && main.height === 640 && (main.x !== initial.x || main.y !== initial.y),
      "the move and resize to be recorded",
    );
    await first.stop();

    const saved = JSON.parse(readFileSync(join(first.configDir, ".window-state.json"), "utf8")).main;
    expect(saved).toMatchObject({ width: 900, height: 640, maximized: false, visible: true, decorated: true });

    const second = await startNimbrel({ home: first.home });
    try {
      await waitUntil(
        async () => JSON.stringify(await windowGeometry(second)) === JSON.stringify(placed) || undefined,
        "the window to come back to its place",
      ).catch(() => undefined);
      expect(await windowGeometry(second)).toEqual(placed);
    } finally {
      await second.stop();
    }
  });

  it("brings a window closed while maximized back maximized, over its last normal place and size", async () => {
    const first = await startSettled();
    const id = await windowId(first);
    await xdotool(first, "windowsize", id, "900", "640");
    await xdotool(first, "windowmove", id, "150", "60");
    const normal = await waitUntil(async () => {
      const now = await windowGeometry(first);
      return now.width === 900 && now.x !== (1280 - 1024) / 2 ? now : undefined;
    }, "the window to move and resize");
    await toggleMaximizedByTitleBar(first);
    await waitUntil(async () => (await windowGeometry(first)).width === 1280 || undefined, "the window to maximize");
    await hostCaughtUp(first);
    await first.stop();
    const saved = JSON.parse(readFileSync(join(first.configDir, ".window-state.json"), "utf8")).main;
    expect(saved).toMatchObject({ width: 900, height: 640, maximized: true });
    expect([saved.prev_x, saved.prev_y]).not.toEqual([saved.x, saved.y]);

    // Coming back maximized is a restore, not a move: the saved record stays as it was.
    const second = await startNimbrel({ home: first.home });
    await waitUntil(async () => (await windowGeometry(second)).width === 1280 || undefined, "the window to come back maximized");
    await hostCaughtUp(second);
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
    const env = sessionEnvironment(layout);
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
