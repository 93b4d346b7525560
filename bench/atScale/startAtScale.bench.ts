// Start-up of the real program over the seeded journal of years of use: from exec to the first
// painted frame of the first view of the open journal, against a journal of one entry from the same
// generator, taken in turns. Run it with `bench/run.sh at-scale`; it prints figures and asserts
// nothing.
import { chmodSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { generatedJournal } from "../../ui/driver/generatedJournal";
import { binaryPath, inPage } from "../../ui/driver/nimbrel";
import { median, row, startOver } from "./atScaleSession";

const ROUNDS = Number(process.env.NIMBREL_BENCH_ROUNDS ?? 5);

// WebKitWebDriver starts the program itself; a wrapper that notes the wall clock and then execs it
// marks the moment of exec.
function wrapper(binary: string): { path: string; stampFile: string } {
  const dir = mkdtempSync(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-start-"));
  const path = join(dir, "exec.sh");
  const stampFile = `${path}.time`;
  writeFileSync(path, `#!/bin/sh\ndate +%s%N > '${stampFile}'\nexec '${binary}' "$@"\n`);
  chmodSync(path, 0o755);
  return { path, stampFile };
}

// In the page: the end of the first view's first painted frame (the one whose animation callbacks
// first find it in the document), on the page's clock. A view already there when the
// script first runs would make that frame unknown, and the run is refused.
const FIRST_VIEW_PAINTED = `async () => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const shown = () => !!document.querySelector(".app__main > *");
  if (shown()) throw new Error("the first view was there before the measurement began");
  while (!shown()) await frame();
  // Still in the frame's animation callbacks: a message posted now is handled once it is painted.
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(null);
  });
  return { origin: performance.timeOrigin, painted: performance.now(), view: document.querySelector(".app__main > *").className };
}`;

async function startOnce(journal: string, launcher: { path: string; stampFile: string }): Promise<{ ms: number; view: string }> {
  const session = await startOver(journal);
  try {
    const painted = await inPage<{ origin: number; painted: number; view: string }>(session, FIRST_VIEW_PAINTED);
    const execMs = Number(readFileSync(launcher.stampFile, "utf8").trim()) / 1e6;
    return { ms: painted.origin + painted.painted - execMs, view: painted.view.split(" ")[0] };
  } finally {
    await session.stop();
  }
}

const large = await generatedJournal("start-at-scale");
const single = await generatedJournal("start-single", { entries: 1 });
const launcher = wrapper(binaryPath());
process.env.NIMBREL_BINARY = launcher.path;

const times = { large: [] as number[], single: [] as number[] };
const views = { large: new Set<string>(), single: new Set<string>() };
// Taken in turns, so that a slower stretch of the machine falls on both journals.
for (let round = 0; round < ROUNDS; round++) {
  for (const [name, journal] of [["single", single], ["large", large]] as const) {
    const { ms, view } = await startOnce(journal.root, launcher);
    times[name].push(ms);
    views[name].add(view);
  }
}

const largeMs = median(times.large);
const singleMs = median(times.single);
console.log(
  row(
    `Start over ${large.metas.length.toLocaleString("en-US")} entries`,
    `exec to the first view's painted frame ${largeMs.toFixed(0)} ms / ${singleMs.toFixed(0)} ms with one entry (median of ${ROUNDS}; first views ${[...views.large].join(", ")} / ${[...views.single].join(", ")})`,
    largeMs / singleMs,
  ),
);
process.exit(0);
