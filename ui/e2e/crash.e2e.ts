// The program killed with SIGKILL at random moments while the user types, fifty times in a row:
// every entry file and the index always hold a whole text (the old one or the new one), none is
// ever empty, at most the last second of typing is lost, and the next start lists every entry.
// The program runs here without WebDriver, typed at through the X server like a user would, so
// that each start costs only the program's own start.
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { binaryPath, sessionEnvironment } from "../driver/nimbrel";
import { startDisplay, type VirtualDisplay } from "../driver/display";
import { prepareHome, seedSettings, type UserHome } from "../driver/home";
import { childPids, delay, isAlive, killQuietly, run, startProcess, waitForExit, waitUntil } from "../driver/processes";
import { parseEntry, serializeEntry } from "../journal/entryFormat";

const KILLS = Number(process.env.NIMBREL_CRASH_KILLS ?? 50);
// A save lands a second after the last key; the write itself takes a moment more.
const SAVE_DELAY_MS = 1000;
const WRITE_SLACK_MS = 800;

let display: VirtualDisplay;
let layout: UserHome;
let env: NodeJS.ProcessEnv;
let journal: string;

beforeAll(async () => {
  layout = prepareHome();
  journal = join(layout.home, "Journal");
  mkdirSync(journal);
  seedSettings(layout, { rootPath: journal });
  const base = sessionEnvironment(layout);
  display = await startDisplay(base);
  env = { ...base, DISPLAY: display.display };
});
afterAll(async () => {
  await display?.stop();
});

const xdotool = (...args: string[]) => run("xdotool", args, env);

function entryFiles(): string[] {
  const entries = join(journal, "entries");
  if (!existsSync(entries)) return [];
  return readdirSync(entries)
    .filter((year) => /^\d{4}$/.test(year))
    .flatMap((year) =>
      readdirSync(join(entries, year))
        .filter((name) => name.endsWith(".md"))
        .map((name) => `${year}/${name}`),
    );
}

function readEntryFile(path: string): string {
  return readFileSync(join(journal, "entries", path), "utf8");
}

// Every entry file is one whole entry and the index one whole list.
function expectNothingTorn(): void {
  for (const path of entryFiles()) {
    const text = readEntryFile(path);
    expect(text.length, path).toBeGreaterThan(0);
    const entry = parseEntry(text);
    expect(serializeEntry(entry), path).toBe(text);
    expect(entry.body.trim(), path).not.toBe("");
  }
  const indexPath = join(journal, "meta", "index.json");
  if (existsSync(indexPath)) {
    const index = JSON.parse(readFileSync(indexPath, "utf8"));
    expect(index.version).toBe(2);
    expect(Array.isArray(index.metas)).toBe(true);
  }
}

// The journal's inbox folder is made by the inbox sweep of every start-up: its coming back says
// the interface has opened the journal and is about to show it.
async function startProgram(): Promise<{ pid: number; window: string }> {
  const inbox = join(journal, "inbox");
  rmSync(inbox, { recursive: true, force: true });
  const child = startProcess(binaryPath(), [], { env, stdio: "ignore" });
  const pid = child.pid!;
  const window = await waitUntil(
    async () => (await xdotool("search", "--onlyvisible", "--pid", String(pid), "--name", "^Nimbrel$").catch(() => "")).split("\n")[0] || undefined,
    "the window",
    30_000,
  );
  await xdotool("windowactivate", "--sync", window).catch(() => "");
  await waitUntil(() => existsSync(inbox) || undefined, "the journal to open", 30_000);
  await delay(250);
  return { pid, window };
}

function kill(pid: number): void {
  const children = childPids(pid);
  killQuietly(pid, "SIGKILL");
  for (const child of children) killQuietly(child, "SIGKILL");
}

// This round's entry: the longest text that begins with the round's marker (a start that took
// its time can leave an earlier attempt holding the marker alone).
function roundEntry(marker: string): string | undefined {
  return entryFiles()
    .map((path) => parseEntry(readEntryFile(path)).body)
    .filter((body) => body.startsWith(marker))
    .sort((a, b) => b.length - a.length)[0];
}

it(`never tears or empties a file and loses at most the last second over ${KILLS} kills while typing`, async () => {
  for (let round = 0; round < KILLS; round++) {
    const { pid } = await startProgram();
    const marker = `round${String(round).padStart(2, "0")}`;
    // A fresh entry, and its first word saved, so the page is known to be taking keys.
    await waitUntil(
      async () => {
        await xdotool("key", "ctrl+n");
        await delay(200);
        await xdotool("type", "--delay", "15", marker);
        return (await waitUntil(() => roundEntry(marker), "the round's first save", 1800, 25).catch(() => undefined)) !== undefined || undefined;
      },
      `round ${round} to start`,
      45_000,
      0,
    );

    // The burst: words with the short pauses of someone writing, killed at a random moment.
    const killAt = Date.now() + 200 + Math.floor(Math.random() * 2400);
    const typed: Array<{ text: string; startedAt: number; finishedAt: number }> = [];
    let text = marker;
    for (let word = 0; Date.now() < killAt; word++) {
      const next = ` w${word}`;
      const startedAt = Date.now();
      await xdotool("type", "--delay", "12", next);
      text += next;
      typed.push({ text, startedAt, finishedAt: Date.now() });
      await delay(word % 3 === 2 ? 1300 : 150);
    }
    kill(pid);
    const killedAt = Date.now();
    await waitForExit(pid, 10_000);

    expectNothingTorn();
    const body = roundEntry(marker);
    expect(body, marker).toBeDefined();
    // What stands is a text the user had typed, and only the typing since the last pause that
    // gave a save its second (and its moment to write) can be missing.
    expect(text.startsWith(body!), marker).toBe(true);
    const saved = typed.filter((step, at) => {
      const nextKey = typed[at + 1]?.startedAt ?? killedAt;
      return nextKey - step.finishedAt >= SAVE_DELAY_MS + 100 && step.finishedAt + SAVE_DELAY_MS + WRITE_SLACK_MS <= killedAt;
    });
    const mustHave = saved.at(-1)?.text ?? marker;
    expect(body!.length, `${marker}: ${JSON.stringify(body)} lost more than the last second of ${JSON.stringify(text)}`).toBeGreaterThanOrEqual(
      mustHave.length,
    );
  }

  // One more start: every entry file that was written is listed, even those whose index write the
  // kill cut off.
  const { pid } = await startProgram();
  await waitUntil(() => {
    try {
      const index = JSON.parse(readFileSync(join(journal, "meta", "index.json"), "utf8"));
      const listed = new Set(index.metas.map((meta: { filename: string }) => meta.filename));
      return entryFiles().every((path) => listed.has(path)) || undefined;
    } catch {
      return undefined;
    }
  }, "every entry file to be listed", 20_000);
  kill(pid);
  await waitForExit(pid, 10_000);
  expect(isAlive(pid)).toBe(false);
}, 900_000);
