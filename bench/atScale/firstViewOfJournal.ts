// What the start-up benchmarks of this folder share: one start of the real program on a journal,
// timed in its page from the page's start to the first view of the journal, and the median of a
// row's starts beside its floor's.
import { inPage, startNimbrel } from "../../ui/driver/nimbrel";

export const ROUNDS = Number(process.env.NIMBREL_BENCH_ROUNDS ?? 5);

// In the page: milliseconds until the first view stands, whether it is Reflect, and
// (when asked) until the mark of a background indexing is gone again.
const FIRST_VIEW = `async (_load, waitForIndexing) => {
  const tick = () => new Promise((resolve) => setTimeout(resolve, 5));
  while (!document.querySelector(".app__main > *")) await tick();
  const view = performance.now();
  const reflect = document.querySelector(".reflection") !== null;
  let indexed = null;
  if (waitForIndexing) {
    const until = view + 90000;
    while (document.querySelector(".app__indexing") && performance.now() < until) await tick();
    indexed = document.querySelector(".app__indexing") ? null : performance.now();
  }
  return { view, reflect, indexed };
}`;

export interface FirstView {
  view: number;
  reflect: boolean;
  indexed: number | null;
}

export async function firstView(journal: string, waitForIndexing = false): Promise<FirstView> {
  const session = await startNimbrel({ settings: { rootPath: journal } });
  try {
    return await inPage(session, FIRST_VIEW, waitForIndexing);
  } finally {
    await session.stop();
  }
}

export const median = (values: readonly number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** One row: its name, its figure and its floor in ms, and their ratio. */
export function row(name: string, figure: number, floor: number, note = ""): string {
  return `${name}: ${figure.toFixed(0)} ms against ${floor.toFixed(0)} ms${note}, ratio ${(figure / floor).toFixed(2)}x`;
}
