// What the at-scale benchmarks share: the program started over a journal folder, the CPU time of
// its whole process tree (the host and every web engine process it started), the wait for its
// first view, and the way its rows are printed.
import { readdirSync, readFileSync } from "node:fs";
import { inPage, programPid, startNimbrel, waitUntil, type NimbrelSession } from "../../ui/driver/nimbrel";

// Clock ticks per second of the utime and stime fields of /proc/<pid>/stat on Linux.
const TICKS_PER_SECOND = 100;

function statFields(pid: number): string[] | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    // The command name is parenthesised and may hold blanks; the fields after it are fixed.
    return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  } catch {
    return null;
  }
}

/** The process and every process below it, from the process table as it stands. */
export function processTree(root: number): number[] {
  const parents = new Map<number, number[]>();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const fields = statFields(Number(name));
    if (!fields) continue;
    const parent = Number(fields[1]);
    parents.set(parent, [...(parents.get(parent) ?? []), Number(name)]);
  }
  const tree: number[] = [];
  const queue = [root];
  while (queue.length > 0) {
    const pid = queue.shift()!;
    tree.push(pid);
    queue.push(...(parents.get(pid) ?? []));
  }
  return tree;
}

/** CPU milliseconds (user and system) the tree under `root` has used so far, by process. */
function treeCpu(root: number): Map<number, number> {
  const used = new Map<number, number>();
  for (const pid of processTree(root)) {
    const fields = statFields(pid);
    // utime and stime are the 12th and 13th fields after the command name.
    if (fields) used.set(pid, ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND);
  }
  return used;
}

/** The share of one core the program's process tree used over `ms` milliseconds from now. */
export async function cpuShare(session: NimbrelSession, ms: number): Promise<number> {
  const root = programPid(session);
  const before = treeCpu(root);
  const started = performance.now();
  await new Promise((resolve) => setTimeout(resolve, ms));
  const after = treeCpu(root);
  const elapsed = performance.now() - started;
  let used = 0;
  for (const [pid, cpu] of after) used += cpu - (before.get(pid) ?? 0);
  return used / elapsed;
}

export async function startOver(journal: string): Promise<NimbrelSession> {
  return startNimbrel({ settings: { rootPath: journal } });
}

/** Waits for the first view of the open journal to be in the document. */
export async function firstView(session: NimbrelSession): Promise<void> {
  await waitUntil(
    () => inPage<boolean>(session, `async () => !!document.querySelector(".app__main > *")`),
    "the first view",
    120_000,
    100,
  );
}

export const median = (values: readonly number[]): number => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** One row: its name, what it measured, and the figure over its floor. */
export function row(name: string, detail: string, ratio: number): string {
  return `${name}: ${detail}, ratio ${ratio.toFixed(2)}x`;
}
