// Starts the real program (the automation build) under its own X display through WebKitWebDriver,
// and gives tests a WebDriver session on its window plus helpers to run code in the page, take
// screenshots and send native input.
import type { ChildProcess } from "node:child_process";
import { closeSync, mkdirSync, openSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, Capabilities, type WebDriver } from "selenium-webdriver";
import { startDisplay, type VirtualDisplay } from "./display";
import { prepareHome, readOpenedLinks, seedSettings, type UserHome } from "./home";
import { childPids, delay, endProcess, isAlive, killQuietly, run, startProcess, waitForExit, waitUntil } from "./processes";

export interface NimbrelSession {
  driver: WebDriver;
  home: string; // the isolated HOME
  configDir: string; // <XDG_CONFIG_HOME>/com.pellaborough.nimbrel
  dataDir: string; // <XDG_DATA_HOME>/com.pellaborough.nimbrel
  display: string; // ":N"
  stop(): Promise<void>; // quits the session, the driver, the program
}

export interface StartOptions {
  home?: string; // reuse a HOME (restart tests)
  settings?: Record<string, unknown>; // seeded into nimbrel.json before start
  page?: string; // navigate here after start, e.g. "driver/harness.html"
}

export const assetOrigin = "nimbrel://localhost";
// The page that lets tests load the interface's modules one by one.
export const harnessPage = "driver/harness.html";

const supportDir = dirname(fileURLToPath(import.meta.url));
const repositoryRoot = resolve(supportDir, "..", "..", "..");
export const artifactsDir = resolve(supportDir, "..", "e2e", "artifacts");
// Each session's program output (the web engine's console messages among it) goes to a log of
// its own here rather than into the test run's output; a failing test prints its part of it.
export const programLogsDir = join(artifactsDir, "logs");

export function binaryPath(): string {
  return process.env.NIMBREL_BINARY ?? join(repositoryRoot, "build", "src", "nimbrel-automation");
}

interface SessionInternals {
  layout: UserHome;
  logFile: string;
  env: NodeJS.ProcessEnv;
  driverProcess: ChildProcess;
  programPid: number;
  windowId?: string;
}

const internals = new WeakMap<NimbrelSession, SessionInternals>();
const liveSessions = new Set<NimbrelSession>();
let sessionsStarted = 0;

function openProgramLog(): { file: string; fd: number } {
  mkdirSync(programLogsDir, { recursive: true });
  sessionsStarted += 1;
  const file = join(programLogsDir, `session-${process.pid}-${sessionsStarted}.log`);
  return { file, fd: openSync(file, "w") };
}

/** What the program of a session has written so far (its output and the page's console). */
export function programLog(session: NimbrelSession): string {
  try {
    return readFileSync(internalsOf(session).logFile, "utf8");
  } catch {
    return "";
  }
}

/** The sessions started and not yet stopped, for the test hooks that print their logs. */
export function runningSessions(): NimbrelSession[] {
  return [...liveSessions];
}

export async function startNimbrel(options: StartOptions = {}): Promise<NimbrelSession> {
  const layout = prepareHome(options.home);
  if (options.settings) seedSettings(layout, options.settings);
  const baseEnv = sessionEnvironment(layout);
  const virtualDisplay = await startDisplay(baseEnv);
  const env = { ...baseEnv, DISPLAY: virtualDisplay.display };
  let driverProcess: ChildProcess | undefined;
  const log = openProgramLog();
  try {
    const port = await freePort();
    // The program is the driver's child and writes where the driver does.
    driverProcess = startProcess("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", log.fd, log.fd] });
    closeSync(log.fd);
    const serverUrl = `http://127.0.0.1:${port}`;
    await waitUntil(async () => (await fetch(`${serverUrl}/status`)).ok || undefined, "WebKitWebDriver to listen");

    const capabilities = new Capabilities();
    capabilities.set("browserName", "nimbrel");
    capabilities.set("webkitgtk:browserOptions", { binary: binaryPath(), args: [] });
    const driver = await withTimeout(
      new Builder().usingServer(serverUrl).withCapabilities(capabilities).disableEnvironmentOverrides().build(),
      60_000,
      `a WebDriver session on ${binaryPath()}`,
    );
    await driver.manage().setTimeouts({ script: 120_000, pageLoad: 60_000 });
    const startedDriver = driverProcess;
    const programPid = await waitUntil(() => childPids(startedDriver.pid!)[0], "the program to start");

    const session: NimbrelSession = {
      driver,
      home: layout.home,
      configDir: layout.configDir,
      dataDir: layout.dataDir,
      display: virtualDisplay.display,
      stop: () => stopSession(session, virtualDisplay),
    };
    internals.set(session, { layout, logFile: log.file, env, driverProcess, programPid });
    liveSessions.add(session);

    await waitForDocument(driver);
    if (options.page) await openPage(session, options.page);
    return session;
  } catch (error) {
    await endProcess(driverProcess);
    await virtualDisplay.stop();
    throw error;
  }
}

// Loads a page of the embedded assets and waits until it has run its scripts.
export async function openPage(session: NimbrelSession, page: string): Promise<void> {
  await session.driver.get(`${assetOrigin}/${page.replace(/^\//, "")}`);
  await waitForDocument(session.driver);
  if (page.replace(/^\//, "").startsWith(harnessPage)) {
    await waitUntil(
      () => session.driver.executeScript<boolean>("return !!(window.__nimbrelTest && window.__nimbrelTest.load)"),
      "the harness page to expose its loader",
    );
  }
}

// Runs `body` (an async function's source, receiving `load` = window.__nimbrelTest.load and the
// given args) in the page and resolves with its JSON-serialisable value; a thrown error or
// rejected string rejects with its message. The source is spliced into the WebDriver script rather
// than evaluated in the page, because the page's policy forbids eval.
export async function inPage<T>(
  session: NimbrelSession,
  body: string | ((...args: never[]) => unknown),
  ...args: unknown[]
): Promise<T> {
  const script = `
    const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, arguments.length - 1);
    const load = (path) => {
      if (!window.__nimbrelTest) throw new Error("this page has no module loader (open driver/harness.html)");
      return window.__nimbrelTest.load(path);
    };
    const body = (${String(body)});
    Promise.resolve()
      .then(() => body(load, ...args))
      .then(
        (value) => done({ ok: true, json: JSON.stringify(value === undefined ? null : value) }),
        (error) => done({
          ok: false,
          message: typeof error === "string" ? error : (error && error.message) || String(error),
        }),
      );
  `;
  const outcome = await session.driver.executeAsyncScript<{ ok: boolean; json?: string; message?: string }>(
    script,
    ...args,
  );
  if (!outcome.ok) throw new Error(outcome.message);
  return JSON.parse(outcome.json ?? "null") as T;
}

// A viewport screenshot saved to ui/e2e/artifacts/<name>.png (for a person to look at).
export async function screenshot(session: NimbrelSession, name: string): Promise<string> {
  const png = await session.driver.takeScreenshot();
  mkdirSync(artifactsDir, { recursive: true });
  const file = join(artifactsDir, `${name}.png`);
  writeFileSync(file, Buffer.from(png, "base64"));
  return file;
}

// A screenshot of the whole X screen, native menu and window frame included, saved beside the
// viewport shots.
export async function screenshotDesktop(session: NimbrelSession, name: string): Promise<string> {
  mkdirSync(artifactsDir, { recursive: true });
  const file = join(artifactsDir, `${name}.png`);
  await run("import", ["-window", "root", file], internalsOf(session).env);
  return file;
}

export interface BridgeAnswer {
  status: number;
  contentType: string;
  body: string;
}

// Sends one command through the bridge exactly as the interface does (shell/BRIDGE.md) and gives
// back the raw answer.
export async function callHost(session: NimbrelSession, command: string, args: unknown = {}): Promise<BridgeAnswer> {
  return inPage<BridgeAnswer>(
    session,
    `async (_load, command, args) => {
      const response = await fetch("ipc://localhost/" + encodeURIComponent(command), {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      return { status: response.status, contentType: response.headers.get("Content-Type") ?? "", body: await response.text() };
    }`,
    command,
    args,
  );
}

// xdotool helpers on the session's display: key chords and clicks into the native window.
export async function xdotool(session: NimbrelSession, ...args: string[]): Promise<string> {
  return (await run("xdotool", args, internalsOf(session).env)).trimEnd();
}

// The X window id of the program's main window, for xdotool. Menus and dialogs are windows of the
// program too, so the first one found is remembered.
export async function windowId(session: NimbrelSession): Promise<string> {
  const state = internalsOf(session);
  if (state.windowId) return state.windowId;
  const pid = String(state.programPid);
  state.windowId = await waitUntil(
    async () => (await xdotool(session, "search", "--onlyvisible", "--pid", pid, "--name", "^Nimbrel$")).split("\n")[0] || undefined,
    "the program's window to be mapped",
  );
  return state.windowId;
}

// Where the menu bar's submenus sit in the program's window (File, Edit, Go, Window, Help).
export const menuBarX = { file: 18, edit: 58, go: 100, help: 204 } as const;

// Opens a submenu of the menu bar with a click, then picks an item with the keyboard, which the
// open menu holds: steady where item offsets depend on the theme's fonts. An open menu is a window
// of its own, so its coming and going is seen among the program's windows. `revealMenuBar` first
// presses Alt alone, which brings back a menu bar that stepped aside while the user writes.
export async function chooseMenuItem(
  session: NimbrelSession,
  submenuX: number,
  downPresses: number,
  options: { revealMenuBar?: boolean } = {},
): Promise<void> {
  const id = await windowId(session);
  const programWindows = async () =>
    (await xdotool(session, "search", "--onlyvisible", "--pid", String(programPid(session))).catch(() => ""))
      .split("\n")
      .filter(Boolean);
  const before = await programWindows();
  if (options.revealMenuBar) await xdotool(session, "key", "alt");
  await xdotool(session, "mousemove", "--window", id, String(submenuX), "12", "click", "1");
  const menu = await waitUntil(async () => {
    const opened = (await programWindows()).filter((window) => !before.includes(window));
    return opened.length > 0 ? opened : undefined;
  }, "the menu to open");
  for (let i = 0; i < downPresses; i++) await xdotool(session, "key", "Down");
  await xdotool(session, "key", "Return");
  await waitUntil(async () => {
    const now = await programWindows();
    return menu.every((window) => !now.includes(window)) || undefined;
  }, "the menu to close");
}

export interface WindowGeometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

// The client area of the program's window on the screen (the frame is the window manager's).
export async function windowGeometry(session: NimbrelSession): Promise<WindowGeometry> {
  const text = await xdotool(session, "getwindowgeometry", await windowId(session));
  const position = text.match(/Position: (-?\d+),(-?\d+)/);
  const size = text.match(/Geometry: (\d+)x(\d+)/);
  if (!position || !size) throw new Error(`unexpected xdotool output: ${text}`);
  return { x: Number(position[1]), y: Number(position[2]), width: Number(size[1]), height: Number(size[2]) };
}

// The addresses the program handed to the desktop's link handler, in order.
export function openedLinks(session: NimbrelSession): string[] {
  return readOpenedLinks(internalsOf(session).layout);
}

export function programPid(session: NimbrelSession): number {
  return internalsOf(session).programPid;
}

export function isProgramRunning(session: NimbrelSession): boolean {
  return isAlive(internalsOf(session).programPid);
}

export function sessionEnv(session: NimbrelSession): NodeJS.ProcessEnv {
  return { ...internalsOf(session).env };
}

function internalsOf(session: NimbrelSession): SessionInternals {
  const found = internals.get(session);
  if (!found) throw new Error("not a session started by startNimbrel");
  return found;
}

async function stopSession(session: NimbrelSession, virtualDisplay: VirtualDisplay): Promise<void> {
  const { driverProcess, programPid } = internalsOf(session);
  liveSessions.delete(session);
  // Closing the window the way WebDriver does lets the program end normally, so its exit handlers
  // write the window state and the settings; quitting the session alone would kill it.
  if (isAlive(programPid)) {
    await withTimeout(session.driver.close(), 10_000, "the window to close").catch(() => undefined);
    await waitForExit(programPid, 10_000);
  }
  await withTimeout(session.driver.quit(), 10_000, "the session to end").catch(() => undefined);
  if (isAlive(programPid)) killQuietly(programPid, "SIGKILL");
  await endProcess(driverProcess);
  await virtualDisplay.stop();
}

// The environment the program runs in: the isolated user's folders and nothing of the caller's
// but PATH, LANG and TZ.
export function sessionEnvironment(layout: UserHome): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {
    PATH: process.env.PATH,
    HOME: layout.home,
    XDG_CONFIG_HOME: layout.configHome,
    XDG_DATA_HOME: layout.dataHome,
    XDG_CACHE_HOME: layout.cacheHome,
    XDG_RUNTIME_DIR: layout.runtimeDir,
    // Without these GTK starts accessibility and session-bus daemons that outlive the program.
    NO_AT_BRIDGE: "1",
    DBUS_SESSION_BUS_ADDRESS: "disabled:",
    // Settings in memory: with the session bus off, the dconf backend would warn at every start.
    GSETTINGS_BACKEND: "memory",
    GDK_BACKEND: "x11",
    LANG: process.env.LANG ?? "C.UTF-8",
  };
  if (process.env.TZ) env.TZ = process.env.TZ;
  return env;
}

function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolvePort(port));
    });
  });
}

async function waitForDocument(driver: WebDriver): Promise<void> {
  await waitUntil(
    async () => (await driver.executeScript<string>("return document.readyState")) === "complete" || undefined,
    "the page to load",
    30_000,
  );
}

async function withTimeout<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

export { delay, waitUntil };
