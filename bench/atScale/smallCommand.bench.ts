// A small command while the page sends a 100 MB request: the round trip of `plugin:fs|exists`
// sent while the interface writes 100 MB (`writeFile`, as a photo or a replay is written), against
// the same command alone in the same run, in the real program. Run it with
// `bench/run.sh at-scale`; it prints one row and asserts nothing.
import { inPage, startNimbrel } from "../../ui/driver/nimbrel";

const ROUNDS = Number(process.env.NIMBREL_BENCH_ROUNDS ?? 9);
const LARGE_BYTES = 100 * 1024 * 1024;
// How long after the large request starts the small one is sent: long enough for the large one
// to be under way, well short of its end.
const SMALL_AFTER_MS = 50;
// Alone, small commands are timed in runs of this many, each sent when the one before is answered,
// since the page's clock ticks in whole milliseconds. While the large request is in flight only the
// first one counts: once it has been held, the ones after it would not be.
const BATCH = 10;

interface Timings {
  alone: number[];
  during: number[];
  large: number[];
}

// Runs in the page, through the interface's own host layer.
const MEASURE = `async (load, folder, rounds, largeBytes, smallAfter, batch) => {
  const hostFs = await load("host/hostFs.ts");
  const small = async (count) => {
    const start = performance.now();
    for (let i = 0; i < count; i++) await hostFs.exists(folder);
    return (performance.now() - start) / count;
  };
  const data = new Uint8Array(largeBytes);
  for (let offset = 0; offset < largeBytes; offset += 65536) crypto.getRandomValues(data.subarray(offset, offset + 65536));
  const alone = [];
  const during = [];
  const large = [];
  for (let round = 0; round < rounds; round++) {
    for (let i = 0; i < 3; i++) alone.push(await small(batch));
    const start = performance.now();
    const sent = hostFs.writeFile(folder + "/large.bin", data).then(() => performance.now() - start);
    await new Promise((resolve) => setTimeout(resolve, smallAfter));
    during.push(await small(1));
    large.push(await sent);
  }
  return { alone, during, large };
}`;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value: number) => `${value.toFixed(value < 10 ? 2 : 0)} ms`;

async function main(): Promise<void> {
  const session = await startNimbrel({ page: "driver/harness.html" });
  let timings: Timings;
  try {
    timings = await inPage<Timings>(session, MEASURE, session.home, ROUNDS, LARGE_BYTES, SMALL_AFTER_MS, BATCH);
  } finally {
    await session.stop();
  }
  const during = median(timings.during);
  const alone = median(timings.alone);
  console.log(
    `A small command while a 100 MB request is in flight: ${ms(during)} (the 100 MB request ${ms(median(timings.large))}), ` +
      `alone ${ms(alone)} (per command over runs of ${BATCH}), median of ${ROUNDS}, ratio ${(during / alone).toFixed(2)}x`,
  );
}

main().then(
  () => process.exit(0),
  (error: unknown) => {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  },
);
