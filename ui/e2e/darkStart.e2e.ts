// A dark start in the real program: once the user has chosen the dark appearance, every later
// start paints the window in the dark theme's background from its first frame, through the
// loading screen, until the interface shows. The later start runs without WebDriver, so the window
// is watched from the moment it is mapped, as a user would see it.
import { existsSync, mkdirSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, expect, it } from "vitest";
import { startDisplay, type VirtualDisplay } from "../driver/display";
import { binaryPath, harnessPage, inPage, sessionEnvironment, startNimbrel } from "../driver/nimbrel";
import { endProcess, run, startProcess, waitUntil } from "../driver/processes";
import { prepareHome } from "../driver/home";

// The dark theme's page background, #101113, as the X server gives it back (a step off in places).
const DARK_BACKGROUND = [0x10, 0x11, 0x13];
const isDarkBackground = (hex: string) =>
  hex.length === 7 && DARK_BACKGROUND.every((channel, i) => Math.abs(parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16) - channel) <= 3);

let display: VirtualDisplay | undefined;
let program: ReturnType<typeof startProcess> | undefined;
afterAll(async () => {
  await endProcess(program);
  await display?.stop();
});

it("paints the window dark from its first frame once the dark appearance is chosen", async () => {
  const base = mkdtempSync(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-dark-"));
  const journal = join(base, "Journal");
  mkdirSync(journal);
  const first = await startNimbrel({ settings: { rootPath: journal }, page: harnessPage });
  const home = first.home;
  try {
    await inPage(
      first,
      `async (load) => {
        const preferences = await load("preferences/preferences.ts");
        preferences.storeAppearance("dark");
        preferences.applyAppearance("dark");
      }`,
    );
    const settingsFile = join(first.configDir, "nimbrel.json");
    await waitUntil(() => readFileSync(settingsFile, "utf8").includes('"windowTheme": "dark"') || undefined, "the theme to be kept");
  } finally {
    await first.stop();
  }

  const layout = prepareHome(home);
  const env = { ...sessionEnvironment(layout), DISPLAY: "" };
  display = await startDisplay(env);
  env.DISPLAY = display.display;
  const inbox = join(journal, "inbox");
  program = startProcess(binaryPath(), [], { env, stdio: "ignore" });
  const window = await waitUntil(
    async () =>
      (await run("xdotool", ["search", "--onlyvisible", "--pid", String(program!.pid), "--name", "^Nimbrel$"], env).catch(() => ""))
        .split("\n")[0] || undefined,
    "the window to be mapped",
    30_000,
    10,
  );
  // A point of the web view that the loading screen and the Write view leave bare.
  const pixel = async () => {
    const text = await run("import", ["-window", window, "-crop", "1x1+60+560", "txt:-"], env).catch(() => "");
    return text.match(/#[0-9A-F]{6}/i)?.[0].toUpperCase();
  };
  const seen: string[] = [];
  // From the first frame until the interface has opened the journal (its start sweeps the inbox,
  // which makes the folder) and a moment after.
  while (!existsSync(inbox)) {
    const colour = await pixel();
    if (colour) seen.push(colour);
  }
  for (let i = 0; i < 3; i++) seen.push((await pixel()) ?? "none");
  expect(seen.length).toBeGreaterThan(3);
  expect(seen.filter((colour) => !isDarkBackground(colour))).toEqual([]);
});
