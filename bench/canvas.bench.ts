// Frame rates of Reflect's ambient canvas and of the replay player at its fastest speed, in the
// real program, each beside an empty animation-frame loop measured in the same engine, window and
// run (the floor: what the engine gives a page that does nothing). Two references show what the
// engine itself needs for the same picture: a bare canvas of the same size cleared every frame,
// and a bare textarea holding the same text with a letter added every frame. Run it with
// `bench/run.sh canvas`; it prints figures and asserts nothing.
import { mkdtemp } from "node:fs/promises";
import { join } from "node:path";
import { LINK_PRODUCT_STYLESHEETS } from "../ui/driver/productStylesheets";
import { inPage, startNimbrel, type NimbrelSession } from "../ui/driver/nimbrel";
import {
  COUNT_FRAMES,
  CREATED,
  ENTRY,
  HEIGHT,
  MOUNT_REFERENCE,
  MOUNT_REPLAY,
  PLAYER_TEXT_HEIGHT,
  PLAYER_TEXT_WIDTH,
  seedReplay,
  UNMOUNT,
  WIDTH,
  type FrameFigures,
} from "./replayPage";

const MEASURE_MS = 4000;
const WARM_UP_MS = 500;
// The player starts at 4x while it loads; it settles at 16x before it is measured. Its first
// frame can take seconds to come on a loaded machine (the engine draws the whole view for the
// first time, and no animation frame comes meanwhile), and the clock then catches up what it
// missed: the frames counted are the steady ones after that.
const REPLAY_WARM_UP_MS = 5000;

// The canvas alone, filling a fixed box the size of a laptop window.
const MOUNT_CANVAS = `async (load, style, width, height) => {
  const React = await load("react");
  const { createRoot } = await load("react-dom/client");
  const { AmbientCanvas } = await load("views/reflect/AmbientCanvas.tsx");
  const { particleCount } = await load("views/reflect/ambient.ts");
  await (${LINK_PRODUCT_STYLESHEETS})();
  const container = document.createElement("div");
  container.style.cssText = "position:fixed;left:0;top:0;width:" + width + "px;height:" + height + "px";
  document.body.append(container);
  const root = createRoot(container);
  root.render(React.createElement(AmbientCanvas, { style }));
  window.__bench = () => { root.unmount(); container.remove(); };
  return particleCount(width, height, style);
}`;

const measure = (session: NimbrelSession, warmUpMs = WARM_UP_MS) =>
  inPage<FrameFigures>(session, COUNT_FRAMES, warmUpMs, MEASURE_MS);

function row(name: string, figures: FrameFigures, floor: FrameFigures, extra = ""): string {
  const ratio = (figures.fps / floor.fps).toFixed(3);
  return `  ${name.padEnd(52)} ${figures.fps.toFixed(1).padStart(6)} fps   ${ratio} x floor   longest frame ${figures.longestMs.toFixed(1)} ms${extra}`;
}

async function main(): Promise<void> {
  const session = await startNimbrel({ page: "driver/harness.html" });
  try {
    const journal = await mkdtemp(join(session.home, "journal-"));
    const initialText = await seedReplay(journal);
    const floor = await measure(session);
    const rows: string[] = [];
    await inPage(session, MOUNT_REFERENCE, "canvas", WIDTH, HEIGHT, "");
    rows.push(row("reference: bare canvas cleared every frame", await measure(session), floor));
    await inPage(session, UNMOUNT);
    for (const style of ["rain", "stars", "snow", "dust"] as const) {
      const count = await inPage<number>(session, MOUNT_CANVAS, style, WIDTH, HEIGHT);
      rows.push(row(`ambient canvas, ${style}, ${count} particles`, await measure(session), floor));
      await inPage(session, UNMOUNT);
    }
    await inPage(session, MOUNT_REFERENCE, "textarea", WIDTH, HEIGHT, initialText);
    const textarea = await measure(session);
    rows.push(row(`reference: bare textarea, ${initialText.length} characters growing`, textarea, floor));
    await inPage(session, UNMOUNT);
    await inPage(session, MOUNT_REFERENCE, "textarea-in-view", PLAYER_TEXT_WIDTH, PLAYER_TEXT_HEIGHT, initialText);
    const inView = await measure(session);
    rows.push(row(`reference: the same in the player's box, end in view`, inView, floor));
    await inPage(session, UNMOUNT);
    const length = await inPage<number>(session, MOUNT_REPLAY, journal, ENTRY, CREATED, WIDTH, HEIGHT);
    const replay = await measure(session, REPLAY_WARM_UP_MS);
    rows.push(
      row(
        `replay at 16x, ${length} characters growing`,
        replay,
        floor,
        `   ${(replay.fps / textarea.fps).toFixed(3)} x bare textarea, ${(replay.fps / inView.fps).toFixed(3)} x in the player's box   timeline ${(replay.timelineMsPerSecond / 1000).toFixed(1)} s per second (16 due)`,
      ),
    );
    await inPage(session, UNMOUNT);
    const floorAgain = await measure(session);

    console.log(
      `Animation frames per second over ${MEASURE_MS / 1000} s in a ${WIDTH} x ${HEIGHT} box (after ${WARM_UP_MS} ms to warm up, ${REPLAY_WARM_UP_MS} ms for the replay):`,
    );
    console.log(row("empty animation-frame loop (floor)", floor, floor));
    for (const line of rows) console.log(line);
    console.log(row("empty animation-frame loop, again at the end", floorAgain, floor));
  } finally {
    await session.stop();
  }
}

await main();
