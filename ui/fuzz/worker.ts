// Runs one fuzz input at a time for the runner, which watches the clock from outside.
import { parentPort } from "node:worker_threads";
import { TARGETS, type TargetName } from "./targets";

export interface WorkerRequest {
  target: TargetName;
  bytes: Uint8Array;
}

export type WorkerAnswer = { outcome: "passed" } | { outcome: "crashed"; detail: string };

function describe(error: unknown): string {
  if (error instanceof Error) return error.stack ?? `${error.name}: ${error.message}`;
  return `thrown ${typeof error}: ${String(error).slice(0, 2000)}`;
}

// The readers' own diagnostic lines are not the run's output.
for (const method of ["log", "info", "warn", "error", "debug"] as const) console[method] = () => undefined;

// A rejection nobody awaits is a fault of the reader too, not of the input.
let stray: unknown = null;
process.on("unhandledRejection", (reason) => {
  stray ??= reason;
});

parentPort!.on("message", async ({ target, bytes }: WorkerRequest) => {
  const reader = TARGETS[target];
  let answer: WorkerAnswer = { outcome: "passed" };
  try {
    await reader.run(bytes);
  } catch (error) {
    if (!reader.declared(error)) answer = { outcome: "crashed", detail: describe(error) };
  }
  await new Promise((resolve) => setTimeout(resolve, 0));
  if (stray !== null && answer.outcome === "passed") answer = { outcome: "crashed", detail: `unhandled rejection: ${describe(stray)}` };
  stray = null;
  parentPort!.postMessage(answer);
});
