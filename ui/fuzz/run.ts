// The fuzz run: each reader of outside bytes gets an equal share of FUZZ_SECONDS (20 in all by
// default) of seeded mutations of its corpus, each input run in a worker thread with a 2 s
// watchdog. A crash (an error the reader does not declare for bad input) or a hang fails the run
// with the seed, the target and the input's number; with those in FUZZ_SEED, FUZZ_TARGET and
// FUZZ_INPUT the one input runs again alone, and FUZZ_SAVE writes it to a file.
import { readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";
import { build } from "vite";
import { fuzzInput } from "./mutate";
import { TARGET_NAMES, type TargetName } from "./targets";
import type { WorkerAnswer } from "./worker";

const HERE = dirname(fileURLToPath(import.meta.url));
const HANG_MS = 2000;
const DEFAULT_SECONDS = 20;
const DEFAULT_SEED = 20261217;

interface Failure {
  target: TargetName;
  n: number;
  kind: "crash" | "hang";
  detail: string;
}

function numberFromEnv(name: string, fallback: number): number {
  const text = process.env[name];
  if (text === undefined || text === "") return fallback;
  const value = Number(text);
  if (!Number.isFinite(value) || value < 0) throw new Error(`${name} must be a non-negative number, not ${JSON.stringify(text)}`);
  return value;
}

function loadCorpus(target: TargetName): Uint8Array[] {
  const folder = join(HERE, "corpus", target);
  const files = readdirSync(folder).sort();
  if (files.length === 0) throw new Error(`the corpus folder ${folder} is empty`);
  return files.map((name) => new Uint8Array(readFileSync(join(folder, name))));
}

// The worker runs the interface's TypeScript modules, so it is bundled once into plain JavaScript.
async function bundleWorker(): Promise<string> {
  const outDir = join(HERE, "..", "node_modules", ".cache", "nimbrel-fuzz");
  rmSync(outDir, { recursive: true, force: true });
  await build({
    configFile: false,
    logLevel: "silent",
    root: join(HERE, ".."),
    build: {
      ssr: join(HERE, "worker.ts"),
      outDir,
      emptyOutDir: true,
      minify: false,
      // The photo decoder's worker is a module of the product build only; no reader fuzzed here loads it.
      rollupOptions: { external: [/^virtual:/], output: { entryFileNames: "worker.mjs", format: "es" } },
    },
    ssr: { noExternal: true },
  });
  return join(outDir, "worker.mjs");
}

class Runner {
  private worker: Worker | null = null;

  constructor(private readonly script: string) {}

  private start(): Worker {
    this.worker ??= new Worker(this.script, { resourceLimits: { maxOldGenerationSizeMb: 1024 } });
    return this.worker;
  }

  /** Runs one input; a hang or a dead worker counts as a failure and the worker starts afresh. */
  run(target: TargetName, bytes: Uint8Array): Promise<{ kind: "passed" } | { kind: "crash" | "hang"; detail: string }> {
    const worker = this.start();
    return new Promise((resolve) => {
      const finish = (result: { kind: "passed" } | { kind: "crash" | "hang"; detail: string }, restart: boolean) => {
        clearTimeout(watchdog);
        worker.off("message", onMessage);
        worker.off("error", onError);
        worker.off("exit", onExit);
        if (restart) {
          void worker.terminate();
          this.worker = null;
        }
        resolve(result);
      };
      const onMessage = (answer: WorkerAnswer) =>
        finish(answer.outcome === "passed" ? { kind: "passed" } : { kind: "crash", detail: answer.detail }, false);
      const onError = (error: Error) => finish({ kind: "crash", detail: error.stack ?? String(error) }, true);
      const onExit = (code: number) => finish({ kind: "crash", detail: `the worker exited with code ${code}` }, true);
      const watchdog = setTimeout(() => finish({ kind: "hang", detail: `no answer within ${HANG_MS} ms` }, true), HANG_MS);
      worker.on("message", onMessage);
      worker.on("error", onError);
      worker.on("exit", onExit);
      worker.postMessage({ target, bytes });
    });
  }

  async stop(): Promise<void> {
    await this.worker?.terminate();
    this.worker = null;
  }
}

async function fuzzTarget(runner: Runner, target: TargetName, seed: number, budgetMs: number, only?: number): Promise<{ inputs: number; failure: Failure | null }> {
  const corpus = loadCorpus(target);
  const deadline = Date.now() + budgetMs;
  // The corpus itself runs first, unchanged.
  const plain = only === undefined ? corpus : [];
  let inputs = 0;
  for (let n = only ?? -plain.length; only !== undefined ? n === only : Date.now() < deadline || n < 0; n++) {
    const bytes = n < 0 ? plain[plain.length + n] : fuzzInput(seed, target, n, corpus);
    if (only !== undefined && process.env.FUZZ_SAVE) writeFileSync(process.env.FUZZ_SAVE, bytes);
    const result = await runner.run(target, bytes);
    inputs++;
    if (result.kind !== "passed") return { inputs, failure: { target, n, kind: result.kind, detail: result.detail } };
  }
  return { inputs, failure: null };
}

function report(failure: Failure, seed: number): void {
  const what = failure.n < 0 ? `corpus file ${-failure.n} from the end` : `input ${failure.n}`;
  console.error(`[fuzz] ${failure.target}: ${failure.kind} on ${what} (seed ${seed})`);
  console.error(failure.detail);
  if (failure.n >= 0) {
    console.error(`[fuzz] replay: FUZZ_SEED=${seed} FUZZ_TARGET=${failure.target} FUZZ_INPUT=${failure.n} npm run fuzz`);
  }
}

async function main(): Promise<number> {
  const seed = numberFromEnv("FUZZ_SEED", DEFAULT_SEED);
  const seconds = numberFromEnv("FUZZ_SECONDS", DEFAULT_SECONDS);
  const onlyTarget = process.env.FUZZ_TARGET as TargetName | undefined;
  if (onlyTarget !== undefined && !TARGET_NAMES.includes(onlyTarget)) throw new Error(`FUZZ_TARGET must be one of ${TARGET_NAMES.join(", ")}`);
  const onlyInput = process.env.FUZZ_INPUT ? numberFromEnv("FUZZ_INPUT", 0) : undefined;
  const targets = onlyTarget ? [onlyTarget] : [...TARGET_NAMES];
  const runner = new Runner(await bundleWorker());
  let failed = false;
  try {
    for (const target of targets) {
      const { inputs, failure } = await fuzzTarget(runner, target, seed, (seconds * 1000) / targets.length, onlyInput);
      if (failure) {
        report(failure, seed);
        failed = true;
      } else {
        console.log(`[fuzz] ${target}: ${inputs} inputs, no failure (seed ${seed})`);
      }
    }
  } finally {
    await runner.stop();
  }
  return failed ? 1 : 0;
}

main().then(
  (code) => process.exit(code),
  (error: unknown) => {
    console.error("[fuzz] the run could not start:", error);
    process.exit(2);
  },
);
