// The host's costs against their floor, a bare GTK 3 + WebKitGTK window (bench/bare_host.cpp)
// serving a one-line page from a custom scheme, measured in the same run:
//   startup  from exec to the first painted frame of the setup screen (the bare page's paragraph);
//   memory   the proportional set size of the whole process tree 5 s after start (setup screen)
//            and 5 s after a journal of 1,000 entries has opened on Reflect, against the bare
//            window serving a one-component React page and the one-line page.
// Run it with `bench/run.sh startup` or `bench/run.sh memory`; it prints figures and asserts nothing.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startDisplay } from "../ui/driver/display";
import { prepareHome, seedSettings } from "../ui/driver/home";
import { entryFilename, serializeEntry, type Entry } from "../ui/journal/entryFormat";
import { makeEntryMeta } from "../ui/journal/journalIndex";
import { inPage, sessionEnvironment, startNimbrel } from "../ui/driver/nimbrel";
import { childPids, delay, endProcess, startProcess } from "../ui/driver/processes";

const ROUNDS = Number(process.env.NIMBREL_BENCH_ROUNDS ?? 7);
const MEMORY_AFTER_MS = 5000;

interface Subject {
  name: string;
  binary: string;
  // What stands on the first frame that counts: the setup screen's title, the bare page's line.
  element: string;
}

function subjects(): [Subject, Subject] {
  const program = process.env.NIMBREL_BINARY;
  const bare = process.env.NIMBREL_BARE_HOST;
  if (!program || !bare) throw new Error("NIMBREL_BINARY and NIMBREL_BARE_HOST must name the two programs (bench/run.sh sets them)");
  return [
    { name: "Nimbrel, setup screen", binary: program, element: ".folder-setup__title" },
    { name: "bare GTK + WebKitGTK window", binary: bare, element: "p" },
  ];
}

// In the page: when the frame that first showed the element was painted, on the wall clock. This
// engine keeps no paint time per element, only that of the first contentful paint. That is the
// bare page's one line, and the program's setup screen: for a fresh user the page it serves puts
// that screen in place while it is parsed, before anything can be painted.
const PAINTED_AT = `async (_load, selector) => {
  const firstContentful = () => performance.getEntriesByType("paint").find((entry) => entry.name === "first-contentful-paint");
  while (!firstContentful() || !document.querySelector(selector)) await new Promise((resolve) => setTimeout(resolve, 5));
  // Where the time went: the page's request, its parsed document and its first contentful paint.
  const navigation = performance.getEntriesByType("navigation")[0];
  return {
    origin: performance.timeOrigin,
    painted: firstContentful().startTime,
    stages: {
      responseEnd: navigation ? navigation.responseEnd : null,
      domContentLoaded: navigation ? navigation.domContentLoadedEventEnd : null,
      firstContentful: firstContentful().startTime,
    },
  };
}`

interface Stages {
  responseEnd: number | null;
  domContentLoaded: number | null;
  firstContentful: number | null;
}

interface Painted {
  origin: number;
  painted: number;
  stages: Stages;
}

// Milliseconds from exec of each stage, for the breakdown.
type Breakdown = Record<"navigationStart" | keyof Stages | "painted", number>;

// WebKitWebDriver starts the program itself; a wrapper that notes the wall clock and then execs it
// marks the moment of exec.
function wrapper(dir: string, binary: string): { path: string; stampFile: string } {
  const path = join(dir, `exec-${Math.random().toString(36).slice(2)}.sh`);
  const stampFile = `${path}.time`;
  writeFileSync(path, `#!/bin/sh\ndate +%s%N > '${stampFile}'\nexec '${binary}' "$@"\n`);
  chmodSync(path, 0o755);
  return { path, stampFile };
}

async function startupOnce(subject: Subject, dir: string): Promise<Breakdown> {
  const launcher = wrapper(dir, subject.binary);
  process.env.NIMBREL_BINARY = launcher.path;
  const session = await startNimbrel();
  try {
    const painted = await inPage<Painted>(session, PAINTED_AT, subject.element);
    const execMs = Number(readFileSync(launcher.stampFile, "utf8").trim()) / 1e6;
    const since = (at: number | null) => (at === null ? NaN : painted.origin + at - execMs);
    return {
      navigationStart: since(0),
      responseEnd: since(painted.stages.responseEnd),
      domContentLoaded: since(painted.stages.domContentLoaded),
      firstContentful: since(painted.stages.firstContentful),
      painted: since(painted.painted),
    };
  } finally {
    await session.stop();
  }
}

async function startup(): Promise<void> {
  const [program, bare] = subjects();
  const dir = mkdtempSync(join(tmpdir(), "nimbrel-startup-"));
  const samples = new Map<Subject, Breakdown[]>([[program, []], [bare, []]]);
  try {
    // Taken in turns, so that a slower stretch of the machine falls on both.
    for (let round = 0; round < ROUNDS; round++) {
      for (const subject of [bare, program]) samples.get(subject)!.push(await startupOnce(subject, dir));
    }
  } finally {
    process.env.NIMBREL_BINARY = program.binary;
    rmSync(dir, { recursive: true, force: true, maxRetries: 5 });
  }
  const painted = (subject: Subject) => samples.get(subject)!.map((sample) => sample.painted);
  console.log(`Exec to the first painted frame, ${ROUNDS} starts each, taken in turns (median, min):`);
  report(program.name, painted(program), bare.name, painted(bare), "ms");
  console.log("Where the time goes (median ms from exec):");
  console.log(`  ${"".padEnd(30)} ${["page requested", "page received", "DOMContentLoaded", "first content", "counted frame"].map((name) => name.padStart(17)).join("")}`);
  for (const subject of [program, bare]) {
    const stage = (key: keyof Breakdown) => median(samples.get(subject)!.map((sample) => sample[key])).toFixed(0).padStart(17);
    const keys: (keyof Breakdown)[] = ["navigationStart", "responseEnd", "domContentLoaded", "firstContentful", "painted"];
    console.log(`  ${subject.name.padEnd(30)} ${keys.map(stage).join("")}`);
  }
}

// The process and every process below it.
function processTree(root: number): number[] {
  const tree = [root];
  for (let i = 0; i < tree.length; i++) tree.push(...childPids(tree[i]));
  return tree;
}

function pssKilobytes(pid: number): number {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(rollup.match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0);
  } catch {
    return 0; // ended meanwhile
  }
}

// The program is started directly (no WebDriver), with a fresh user home, so it shows its setup
// screen; PSS is summed over its whole tree (the web, network and any helper processes).
function processName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

interface MemorySample {
  kilobytes: number;
  processes: number;
  byProcess: Map<string, number>;
  // The web process's PSS by what it maps (kB): anonymous memory, each library, fonts, the rest.
  byMapping: Map<string, number>;
  // Whether what the sample waited for came (the journal opened on Reflect).
  ready: boolean;
}

// How a sample is taken: a journal folder to open, extra environment, and what to wait for
// before the MEMORY_AFTER_MS.
interface MemoryRun {
  journal?: string;
  env?: Record<string, string>;
  readyWhen?: () => boolean;
}

const READY_WITHIN_MS = 60_000;

function mappingKind(name: string): string {
  if (name === "" || name.startsWith("[anon") || name === "[heap]" || name.startsWith("/memfd:")) return "anonymous";
  if (/\.(ttf|otf|woff2?|ttc)$/.test(name)) return "fonts";
  const library = name.match(/\/(lib[^/]*?)\.so/);
  return library ? library[1] : "other files";
}

function pssByMapping(pid: number): Map<string, number> {
  const kinds = new Map<string, number>();
  let kind = "other files";
  let text = "";
  try {
    text = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return kinds;
  }
  for (const line of text.split("\n")) {
    const mapping = line.match(/^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/);
    if (mapping) {
      kind = mappingKind(mapping[1].trim());
      continue;
    }
    const pss = line.match(/^Pss:\s+(\d+) kB/);
    if (pss) kinds.set(kind, (kinds.get(kind) ?? 0) + Number(pss[1]));
  }
  return kinds;
}

async function memoryOnce(subject: Subject, how: MemoryRun = {}): Promise<MemorySample> {
  const layout = prepareHome();
  if (how.journal) seedSettings(layout, { rootPath: how.journal });
  const env = { ...sessionEnvironment(layout), ...how.env };
  const display = await startDisplay(env);
  const child = startProcess(subject.binary, [], { env: { ...env, DISPLAY: display.display }, stdio: "ignore" });
  try {
    let ready = true;
    if (how.readyWhen) {
      const until = Date.now() + READY_WITHIN_MS;
      while (!how.readyWhen() && Date.now() < until) await delay(100);
      ready = how.readyWhen();
    }
    await delay(MEMORY_AFTER_MS);
    if (child.exitCode !== null) throw new Error(`${subject.binary} ended (${child.exitCode}) before it was measured`);
    const tree = processTree(child.pid!);
    const byProcess = new Map<string, number>();
    let byMapping = new Map<string, number>();
    for (const pid of tree) {
      const name = pid === child.pid ? "host process" : processName(pid);
      byProcess.set(name, (byProcess.get(name) ?? 0) + pssKilobytes(pid));
      if (name.startsWith("WebKitWebProces")) byMapping = pssByMapping(pid);
    }
    return { kilobytes: [...byProcess.values()].reduce((sum, kb) => sum + kb, 0), processes: tree.length, byProcess, byMapping, ready };
  } finally {
    await endProcess(child);
    await display.stop();
    // The web process may still be writing its shader cache as the host ends.
    rmSync(layout.home, { recursive: true, force: true, maxRetries: 5 });
  }
}

// A journal of years of writing, with its index, that opens on Reflect: entries from earlier
// years with several sentences each.
function writeJournal(folder: string, count: number): void {
  const words = "morning light kettle window garden letter quiet river walk notebook coffee train rain city friend".split(" ");
  const start = Date.UTC(2019, 0, 1, 7, 0, 0);
  const metas = [];
  for (let i = 0; i < count; i++) {
    const at = new Date(start + i * 37 * 3600_000);
    const stamp = at.toISOString().replace(/\.\d{3}Z$/, "+00:00");
    const sentence = (n: number) => {
      const text = Array.from({ length: 8 + ((i + n) % 9) }, (_, w) => words[(i * 7 + n * 5 + w * 3) % words.length]).join(" ");
      return text[0].toUpperCase() + text.slice(1) + ".";
    };
    const body = `${sentence(0)} ${sentence(1)} ${sentence(2)}\n\n${sentence(3)} ==${sentence(4)}== ${sentence(5)}\n`;
    const entry: Entry = { id: `bench-${String(i).padStart(5, "0")}`, created: stamp, modified: stamp, source: "written", photos: [], body };
    const year = String(at.getUTCFullYear());
    const name = entryFilename(at, i.toString(16).padStart(4, "0"));
    mkdirSync(join(folder, "entries", year), { recursive: true });
    writeFileSync(join(folder, "entries", year, name), serializeEntry(entry));
    metas.push(makeEntryMeta(entry, `${year}/${name}`));
  }
  mkdirSync(join(folder, "meta"), { recursive: true });
  writeFileSync(join(folder, "meta", "index.json"), JSON.stringify({ version: 2, metas }));
}

const JOURNAL_ENTRIES = 1000;

interface MemoryCase {
  name: string;
  // The program's run, and the floors' (started at the same moment).
  program: () => MemoryRun;
}

async function memory(): Promise<void> {
  const [program, bare] = subjects();
  const site = process.env.NIMBREL_BARE_REACT_SITE;
  if (!site) throw new Error("NIMBREL_BARE_REACT_SITE must name the built React floor page (bench/run.sh builds it)");
  // The product build for the program: no automation, as users run it.
  const product = { ...program, binary: process.env.NIMBREL_PRODUCT_BINARY ?? program.binary };
  const reactFloor = { ...bare, name: "bare window, one-component React page" };
  const rounds = Math.max(3, Math.ceil(ROUNDS / 2));
  const cases: MemoryCase[] = [
    { name: "setup screen", program: () => ({}) },
    {
      name: `a journal of ${JOURNAL_ENTRIES} entries opened on Reflect`,
      program: () => {
        const journal = mkdtempSync(join(tmpdir(), "nimbrel-memory-journal-"));
        writeJournal(journal, JOURNAL_ENTRIES);
        // Reflect counts every sentence it shows in its engagement file.
        return { journal, readyWhen: () => existsSync(join(journal, "reflect", "engagement.json")) };
      },
    },
  ];
  for (const memoryCase of cases) {
    const samples = new Map<Subject, MemorySample[]>([[product, []], [bare, []], [reactFloor, []]]);
    // All run at once, each on its own display: PSS shares a library's pages among every process
    // that maps them, so other programs that come and go on the machine weigh on all alike. The
    // floors wait as long as the program does for its journal.
    for (let round = 0; round < rounds; round++) {
      const run = memoryCase.program();
      let opened = false;
      const waitFor = run.readyWhen ? { readyWhen: () => opened } : {};
      const programSample = memoryOnce(product, run);
      const ready = run.readyWhen;
      const watcher = (async () => {
        const until = Date.now() + READY_WITHIN_MS;
        while (ready && !ready() && Date.now() < until) await delay(100);
        opened = true;
      })();
      const [productSample, bareSample, reactSample] = await Promise.all([
        programSample,
        memoryOnce(bare, waitFor),
        memoryOnce(reactFloor, { ...waitFor, env: { NIMBREL_BARE_SITE: site } }),
      ]);
      await watcher;
      if (run.journal) rmSync(run.journal, { recursive: true, force: true });
      if (!productSample.ready) console.log(`  (round ${round + 1}: the journal did not open on Reflect within ${READY_WITHIN_MS / 1000} s)`);
      samples.get(product)!.push(productSample);
      samples.get(bare)!.push(bareSample);
      samples.get(reactFloor)!.push(reactSample);
    }
    const megabytes = (subject: Subject) => samples.get(subject)!.map((sample) => sample.kilobytes / 1024);
    const processes = (subject: Subject) => samples.get(subject)!.at(-1)!.processes;
    console.log(`PSS of the whole process tree ${MEMORY_AFTER_MS / 1000} s after ${memoryCase.name === "setup screen" ? "start (setup screen)" : memoryCase.name}, ${rounds} starts each (median, min):`);
    report(`${product.name.replace(", setup screen", "")} (${processes(product)} processes)`, megabytes(product), `${reactFloor.name} (${processes(reactFloor)} processes)`, megabytes(reactFloor), "MB");
    console.log(`  ${`${bare.name}, one-line page`.padEnd(44)} ${median(megabytes(bare)).toFixed(0)} MB; ratio to it ${(median(megabytes(product)) / median(megabytes(bare))).toFixed(2)}x`);
    console.log("  Where it goes (median MB per process):");
    for (const subject of [product, reactFloor, bare]) {
      const names = new Set(samples.get(subject)!.flatMap((sample) => [...sample.byProcess.keys()]));
      const parts = [...names].map((name) => `${name} ${median(samples.get(subject)!.map((sample) => (sample.byProcess.get(name) ?? 0) / 1024)).toFixed(0)}`);
      console.log(`    ${subject.name.padEnd(42)} ${parts.join(", ")}`);
    }
    console.log("  The web process by what it maps (median MB, program against the React page; largest differences first):");
    const kinds = new Set([product, reactFloor].flatMap((subject) => samples.get(subject)!.flatMap((sample) => [...sample.byMapping.keys()])));
    const kindMb = (subject: Subject, kind: string) => median(samples.get(subject)!.map((sample) => (sample.byMapping.get(kind) ?? 0) / 1024));
    const rows = [...kinds].map((kind) => ({ kind, program: kindMb(product, kind), floor: kindMb(reactFloor, kind) }));
    rows.sort((a, b) => Math.abs(b.program - b.floor) - Math.abs(a.program - a.floor));
    for (const row of rows.slice(0, 8)) {
      console.log(`    ${row.kind.padEnd(28)} ${row.program.toFixed(1).padStart(7)} against ${row.floor.toFixed(1).padStart(7)}   ${(row.program - row.floor >= 0 ? "+" : "") + (row.program - row.floor).toFixed(1)}`);
    }
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function report(subjectName: string, subject: number[], floorName: string, floor: number[], unit: string): void {
  const shown = (values: number[]) => `${median(values).toFixed(0)} ${unit}, min ${Math.min(...values).toFixed(0)} ${unit}`;
  console.log(`  ${subjectName.padEnd(44)} ${shown(subject)}`);
  console.log(`  ${floorName.padEnd(44)} ${shown(floor)}`);
  console.log(`  ratio (median / median)                      ${(median(subject) / median(floor)).toFixed(2)}x`);
}

const mode = process.argv[2];
const run = mode === "startup" ? startup : mode === "memory" ? memory : undefined;
if (!run) {
  console.error("usage: host.bench.ts startup|memory");
  process.exit(2);
}
run().then(
  () => process.exit(0),
  (error: unknown) => {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  },
);
