// The host's costs against their floor, a bare GTK 3 + WebKitGTK window (bench/bare_host.cpp)
// serving a one-line page from a custom scheme, measured in the same run:
//   startup  from exec to the first painted frame of the setup screen (the bare page's paragraph);
//   memory   the proportional set size of the whole process tree 5 s after start.
// Run it with `bench/run.sh startup` or `bench/run.sh memory`; it prints figures and asserts nothing.
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startDisplay } from "../ui/driver/display";
import { prepareHome } from "../ui/driver/home";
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
}

async function memoryOnce(subject: Subject): Promise<MemorySample> {
  const layout = prepareHome();
  const env = sessionEnvironment(layout);
  const display = await startDisplay(env);
  const child = startProcess(subject.binary, [], { env: { ...env, DISPLAY: display.display }, stdio: "ignore" });
  try {
    await delay(MEMORY_AFTER_MS);
    if (child.exitCode !== null) throw new Error(`${subject.binary} ended (${child.exitCode}) before it was measured`);
    const tree = processTree(child.pid!);
    const byProcess = new Map<string, number>();
    for (const pid of tree) {
      const name = pid === child.pid ? "host process" : processName(pid);
      byProcess.set(name, (byProcess.get(name) ?? 0) + pssKilobytes(pid));
    }
    return { kilobytes: [...byProcess.values()].reduce((sum, kb) => sum + kb, 0), processes: tree.length, byProcess };
  } finally {
    await endProcess(child);
    await display.stop();
    rmSync(layout.home, { recursive: true, force: true });
  }
}

async function memory(): Promise<void> {
  const [program, bare] = subjects();
  // The product build for the program: no automation, as users run it.
  const product = { ...program, binary: process.env.NIMBREL_PRODUCT_BINARY ?? program.binary };
  const rounds = Math.max(3, Math.ceil(ROUNDS / 2));
  const samples = new Map<Subject, MemorySample[]>([[product, []], [bare, []]]);
  // Both run at once, each on its own display: PSS shares a library's pages among every process
  // that maps them, so other programs that come and go on the machine weigh on both alike.
  for (let round = 0; round < rounds; round++) {
    const [bareSample, productSample] = await Promise.all([memoryOnce(bare), memoryOnce(product)]);
    samples.get(bare)!.push(bareSample);
    samples.get(product)!.push(productSample);
  }
  const megabytes = (subject: Subject) => samples.get(subject)!.map((sample) => sample.kilobytes / 1024);
  const processes = (subject: Subject) => samples.get(subject)!.at(-1)!.processes;
  console.log(`PSS of the whole process tree ${MEMORY_AFTER_MS / 1000} s after start, ${rounds} starts each (median, min):`);
  report(`${product.name} (${processes(product)} processes)`, megabytes(product), `${bare.name} (${processes(bare)} processes)`, megabytes(bare), "MB");
  console.log("Where it goes (median MB per process):");
  for (const subject of [product, bare]) {
    const names = new Set(samples.get(subject)!.flatMap((sample) => [...sample.byProcess.keys()]));
    const parts = [...names].map((name) => `${name} ${median(samples.get(subject)!.map((sample) => (sample.byProcess.get(name) ?? 0) / 1024)).toFixed(0)}`);
    console.log(`  ${subject.name.padEnd(44)} ${parts.join(", ")}`);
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
