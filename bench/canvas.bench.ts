// Frame rates of Reflect's ambient canvas and of the replay player at its fastest speed, in the
// real program, each beside an empty animation-frame loop measured in the same engine, window and
// run (the floor: what the engine gives a page that does nothing). Two references show what the
// engine itself needs for the same picture: a bare canvas of the same size cleared every frame,
// and a bare textarea holding the same text with a letter added every frame. Run it with
// `bench/run.sh canvas`; it prints figures and asserts nothing.
import { mkdir, mkdtemp, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { LINK_PRODUCT_STYLESHEETS } from "../ui/driver/productStylesheets";
import { inPage, startNimbrel, type NimbrelSession } from "../ui/driver/nimbrel";

const MEASURE_MS = 4000;
const WARM_UP_MS = 500;
// The player starts at 4x while it loads; it settles at 16x before it is measured.
const REPLAY_WARM_UP_MS = 2500;
const WIDTH = 1200;
const HEIGHT = 800;
const TYPED_KEYS = 6000;
const KEY_GAP_MS = 90;

// Counts animation frames for a while, next to whatever else the page is drawing, and gives back
// frames per second, the longest gap between two frames and how far a playing replay moved on its
// timeline per second meanwhile.
const COUNT_FRAMES = `async (_load, warmUpMs, measureMs) => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const until = performance.now() + warmUpMs;
  while ((await frame()) < until) {}
  const track = document.querySelector(".replay-view__track");
  const timelineAt = () => (track ? Number(track.getAttribute("aria-valuenow")) : 0);
  const timelineAtStart = timelineAt();
  const start = await frame();
  let frames = 0;
  let previous = start;
  let longest = 0;
  for (;;) {
    const now = await frame();
    frames++;
    longest = Math.max(longest, now - previous);
    previous = now;
    if (now - start >= measureMs) {
      const seconds = (now - start) / 1000;
      return {
        fps: frames / seconds,
        longestMs: longest,
        timelineMsPerSecond: (timelineAt() - timelineAtStart) / seconds,
      };
    }
  }
}`;

const UNMOUNT = `async () => {
  if (window.__bench) window.__bench();
  window.__bench = null;
}`;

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

// What the engine needs to show a changing picture of the same size, without any of our code:
// a canvas cleared every frame, or a textarea whose long text grows by one letter every frame.
const MOUNT_REFERENCE = `async (load, kind, width, height, text) => {
  await (${LINK_PRODUCT_STYLESHEETS})();
  let frame = 0;
  let stop;
  if (kind === "canvas") {
    const canvas = document.createElement("canvas");
    canvas.style.cssText = "position:fixed;left:0;top:0;width:" + width + "px;height:" + height + "px";
    canvas.width = width;
    canvas.height = height;
    document.body.append(canvas);
    const context = canvas.getContext("2d");
    const draw = () => { context.clearRect(0, 0, width, height); frame = requestAnimationFrame(draw); };
    frame = requestAnimationFrame(draw);
    stop = () => { cancelAnimationFrame(frame); canvas.remove(); };
  } else {
    const field = document.createElement("textarea");
    field.className = "replay-view__text scroll-hidden";
    field.style.cssText = "position:fixed;left:0;top:0;width:" + width + "px;height:" + height + "px";
    field.value = text;
    document.body.append(field);
    const grow = () => {
      field.value += "a";
      field.setSelectionRange(field.value.length, field.value.length);
      frame = requestAnimationFrame(grow);
    };
    frame = requestAnimationFrame(grow);
    stop = () => { cancelAnimationFrame(frame); field.remove(); };
  }
  window.__bench = stop;
}`;

// The player over a journal on disk, switched to 16× once it plays.
const MOUNT_REPLAY = `async (load, journal, filename, created, width, height) => {
  const React = await load("react");
  const { createRoot } = await load("react-dom/client");
  const { desktopHandle } = await load("host/storage.ts");
  const { StorageContext } = await load("context/StorageContext.tsx");
  const { ReplayView } = await load("views/replay/ReplayView.tsx");
  await (${LINK_PRODUCT_STYLESHEETS})();
  await document.fonts.ready;
  const container = document.createElement("div");
  container.style.cssText = "position:fixed;left:0;top:0;display:flex;flex-direction:column;width:" + width + "px;height:" + height + "px";
  document.body.append(container);
  const meta = { id: "bench", filename, created, modified: created, source: "written", preview: "", hasPhotos: false };
  const storage = { root: desktopHandle(journal), index: [meta], reloadIndex: async () => {}, updateIndex: async () => [meta] };
  const root = createRoot(container);
  root.render(React.createElement(StorageContext.Provider, { value: storage }, React.createElement(ReplayView, { meta, onBack: () => {} })));
  window.__bench = () => { root.unmount(); container.remove(); };
  const deadline = performance.now() + 20000;
  let chip;
  while (!(chip = [...container.querySelectorAll(".replay-view__chip")].find((node) => node.textContent === "16×"))) {
    if (performance.now() > deadline) throw new Error("the replay did not load");
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  chip.click();
  return container.querySelector(".replay-view__text").value.length;
}`;

const CREATED = "2024-05-01T10:15:00.000+02:00";
const ENTRY = "2024/2024-05-01_101500_b3nc.md";

// A long entry whose last part is typed live: the player redraws a big text at every keystroke.
async function seedReplay(root: string): Promise<string> {
  const words = "morning light kettle window garden letter quiet river walk notebook coffee train rain city friend".split(" ");
  const paragraphs: string[] = [];
  for (let p = 0; p < 60; p++) {
    paragraphs.push(Array.from({ length: 40 }, (_, w) => words[(p * 7 + w * 3) % words.length]).join(" ") + ".");
  }
  const initialText = paragraphs.join("\n\n") + "\n\n";
  const typed = Array.from({ length: TYPED_KEYS }, (_, i) => (i % 9 === 8 ? " " : words[i % words.length][i % 4] ?? "a")).join("");
  const lines: object[] = [{ type: "meta", t: 0, sessionId: "bench", startedAt: CREATED, initialText }];
  for (let i = 0; i < typed.length; i++) lines.push({ type: "insert", t: (i + 1) * KEY_GAP_MS, pos: initialText.length + i, text: typed[i] });
  const folder = join(root, "entries", "2024", "2024-05-01_101500_b3nc", "replays");
  await mkdir(folder, { recursive: true });
  await writeFile(join(folder, "2024-05-01T10-15-00.000+02-00.jsonl"), lines.map((line) => JSON.stringify(line)).join("\n") + "\n");
  const entry = ["---", "id: bench", `created: ${CREATED}`, `modified: ${CREATED}`, "source: written", "---", "", initialText + typed].join("\n");
  await writeFile(join(root, "entries", ENTRY), entry);
  return initialText;
}

interface FrameFigures {
  fps: number;
  longestMs: number;
  timelineMsPerSecond: number;
}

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
    rows.push(row(`reference: bare textarea, ${initialText.length} characters growing`, await measure(session), floor));
    await inPage(session, UNMOUNT);
    const length = await inPage<number>(session, MOUNT_REPLAY, journal, ENTRY, CREATED, WIDTH, HEIGHT);
    const replay = await measure(session, REPLAY_WARM_UP_MS);
    rows.push(
      row(`replay at 16x, ${length} characters growing`, replay, floor, `   timeline ${(replay.timelineMsPerSecond / 1000).toFixed(1)} s per second (16 due)`),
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
