// Start-up of the real program over journals whose entries are far larger than most: from the
// page's start to its first view of the open journal, over a journal holding a 10 MB entry (with a
// 1 MB one) and over one holding an entry of 40,000 characters typed a key at a time with its
// replay, against a journal of one short entry from the same run. Run it with
// `bench/run.sh large-journals`; it prints figures and asserts nothing.
import { largeEntries, seedJournal, typedEntry, type SeededEntry } from "../ui/driver/largeJournals";
import { inPage, startNimbrel } from "../ui/driver/nimbrel";

const ROUNDS = Number(process.env.NIMBREL_BENCH_ROUNDS ?? 5);

// In the page: milliseconds from its start until the first view of the journal stands, and until
// Reflect's standout does (null when the first view is another).
const FIRST_VIEW = `async () => {
  while (!document.querySelector(".app__main > *")) await new Promise((resolve) => setTimeout(resolve, 5));
  const view = performance.now();
  const until = view + 5000;
  while (!document.querySelector(".reflection__standout") && performance.now() < until) await new Promise((resolve) => setTimeout(resolve, 5));
  return { view, standout: document.querySelector(".reflection__standout") ? performance.now() : null };
}`;

interface Shape {
  name: string;
  entries: SeededEntry[];
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function firstView(journal: string): Promise<{ view: number; standout: number | null }> {
  const session = await startNimbrel({ settings: { rootPath: journal } });
  try {
    return await inPage(session, FIRST_VIEW);
  } finally {
    await session.stop();
  }
}

const { huge, middle, short } = largeEntries();
const shapes: Shape[] = [
  { name: "one short entry (floor)", entries: [short] },
  { name: "a 10 MB entry and a 1 MB one", entries: [huge, middle, short] },
  { name: "40,000 typed characters", entries: [typedEntry()] },
];
const journals = await Promise.all(shapes.map((shape, i) => seedJournal(`bench-${i}`, shape.entries)));
const views = shapes.map(() => [] as number[]);
const standouts = shapes.map(() => [] as number[]);
// Taken in turns, so that a slower stretch of the machine falls on every journal.
for (let round = 0; round < ROUNDS; round++) {
  for (const [i, journal] of journals.entries()) {
    const { view, standout } = await firstView(journal);
    views[i].push(view);
    if (standout !== null) standouts[i].push(standout);
  }
}
console.log(`Page start to the first view of the journal, ${ROUNDS} starts each (median ms; the floor's first row):`);
console.log(`  ${"journal".padEnd(32)}${"first view".padStart(12)}${"over floor".padStart(12)}${"standout".padStart(12)}`);
for (const [i, shape] of shapes.entries()) {
  const view = median(views[i]);
  const standout = standouts[i].length > 0 ? median(standouts[i]).toFixed(0) : "-";
  console.log(`  ${shape.name.padEnd(32)}${view.toFixed(0).padStart(12)}${(view - median(views[0])).toFixed(0).padStart(12)}${standout.padStart(12)}`);
}
process.exit(0);
