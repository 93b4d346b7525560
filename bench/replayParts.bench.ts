// Where a frame of the replay player at 16x goes: the player's frame rate with single parts of its
// picture taken away by a style rule (the glass bar's backdrop blur, the bar and strip, the drawn
// caret), in turns with the bare textarea it is held against, in one run. Run it with
// `bench/run.sh replay-parts`; it prints figures and asserts nothing.
import { mkdtemp } from "node:fs/promises";
import { join } from "node:path";
import { inPage, startNimbrel } from "../ui/driver/nimbrel";
import {
  COUNT_FRAMES,
  CREATED,
  ENTRY,
  HEIGHT,
  MOUNT_REFERENCE,
  MOUNT_REPLAY,
  seedReplay,
  UNMOUNT,
  WIDTH,
  type FrameFigures,
} from "./replayPage";

const MEASURE_MS = 2500;

const VARIANTS: Record<string, string> = {
  "as it is": "",
  "bar without backdrop blur": ".replay-view__bar{-webkit-backdrop-filter:none!important;backdrop-filter:none!important}",
  "no bar, no strip": ".replay-view__bar,.replay-view__strip{display:none!important}",
  "no drawn caret": ".write-area__caret{display:none!important}",
};

const SET_RULES = `async (_load, rules) => {
  let style = document.getElementById("bench-variant");
  if (!style) {
    style = document.createElement("style");
    style.id = "bench-variant";
    document.head.append(style);
  }
  style.textContent = rules;
}`;

async function main(): Promise<void> {
  const session = await startNimbrel({ page: "driver/harness.html" });
  try {
    const journal = await mkdtemp(join(session.home, "journal-"));
    const initialText = await seedReplay(journal);
    await inPage(session, MOUNT_REFERENCE, "textarea", WIDTH, HEIGHT, initialText);
    const before = await inPage<FrameFigures>(session, COUNT_FRAMES, 500, MEASURE_MS);
    await inPage(session, UNMOUNT);
    await inPage(session, MOUNT_REPLAY, journal, ENTRY, CREATED, WIDTH, HEIGHT);
    // Past the player's first frame, which can take seconds to come (see canvas.bench.ts).
    await new Promise((resolve) => setTimeout(resolve, 5000));
    const rows: string[] = [];
    for (const [name, rules] of Object.entries(VARIANTS)) {
      await inPage(session, SET_RULES, rules);
      const figures = await inPage<FrameFigures>(session, COUNT_FRAMES, 300, MEASURE_MS);
      rows.push(`  replay, ${name.padEnd(28)} ${figures.fps.toFixed(1).padStart(6)} fps   ${(figures.fps / before.fps).toFixed(3)} x bare textarea`);
    }
    await inPage(session, SET_RULES, "");
    await inPage(session, UNMOUNT);
    await inPage(session, MOUNT_REFERENCE, "textarea", WIDTH, HEIGHT, initialText);
    const after = await inPage<FrameFigures>(session, COUNT_FRAMES, 500, MEASURE_MS);
    await inPage(session, UNMOUNT);
    console.log(`Replay at 16x by parts (${MEASURE_MS / 1000} s each):`);
    console.log(`  bare textarea, before ${before.fps.toFixed(1)} fps, after ${after.fps.toFixed(1)} fps`);
    for (const row of rows) console.log(row);
  } finally {
    await session.stop();
  }
}

await main();
