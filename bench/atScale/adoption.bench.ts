// Opening a folder of 3,000 entry files that has no index (one brought from elsewhere, or whose
// index was lost) against the same folder with its index: from the page's start to the first view,
// the median of several starts taken in turns. The folder's index is removed again before each of
// its starts, since the first start writes one. Also printed: when the indexing after the first
// view was done. Run with `bench/run.sh at-scale`; it prints figures and asserts nothing.
import { rm } from "node:fs/promises";
import { dirname, join } from "node:path";
import { generatedJournal } from "../../ui/driver/generatedJournal";
import { firstView, median, ROUNDS, row } from "./firstViewOfJournal";

const withIndex = await generatedJournal("adoption-indexed");
const without = await generatedJournal("adoption-unindexed", { withIndex: false });

const floor: number[] = [];
const figure: number[] = [];
const indexed: number[] = [];
for (let round = 0; round < ROUNDS; round++) {
  floor.push((await firstView(withIndex.root)).view);
  await rm(join(without.root, "meta", "index.json"), { force: true });
  const start = await firstView(without.root, true);
  figure.push(start.view);
  if (start.indexed !== null) indexed.push(start.indexed);
}
const done = indexed.length > 0 ? `; indexing done at ${median(indexed).toFixed(0)} ms` : "; indexing not done within 90 s";
console.log(row(`A folder of 3,000 entry files without an index (${ROUNDS} starts, median; floor: the same folder with its index${done})`, median(figure), median(floor)));
for (const root of [withIndex.root, without.root]) await rm(dirname(root), { recursive: true, force: true });
process.exit(0);
