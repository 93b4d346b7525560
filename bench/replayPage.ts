// Page code and the seeded journal shared by the frame-rate benchmarks of the replay player
// (canvas.bench.ts, replayParts.bench.ts).
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { LINK_PRODUCT_STYLESHEETS } from "../ui/driver/productStylesheets";

export const WIDTH = 1200;
export const HEIGHT = 800;
// The player's text box in that window: its page is at most 42rem wide, under a 44 px top bar.
export const PLAYER_TEXT_WIDTH = 672;
export const PLAYER_TEXT_HEIGHT = HEIGHT - 44;
const TYPED_KEYS = 6000;
const KEY_GAP_MS = 90;

// Counts animation frames for a while, next to whatever else the page is drawing, and gives back
// frames per second, the longest gap between two frames and how far a playing replay moved on its
// timeline per second meanwhile.
export const COUNT_FRAMES = `async (_load, warmUpMs, measureMs) => {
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

export const UNMOUNT = `async () => {
  if (window.__bench) window.__bench();
  window.__bench = null;
}`;

// What the engine needs to show a changing picture of the same size, without any of our code:
// a canvas cleared every frame, or a textarea whose long text grows by one letter every frame
// ("textarea"); "textarea-in-view" also keeps the text's end in view, as the player keeps its
// caret in view, and is given the player's text box.
export const MOUNT_REFERENCE = `async (load, kind, width, height, text) => {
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
      if (kind === "textarea-in-view") field.scrollTop = field.scrollHeight;
      frame = requestAnimationFrame(grow);
    };
    frame = requestAnimationFrame(grow);
    stop = () => { cancelAnimationFrame(frame); field.remove(); };
  }
  window.__bench = stop;
}`;

// The player over a journal on disk, switched to 16× once it plays.
export const MOUNT_REPLAY = `async (load, journal, filename, created, width, height) => {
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

export const CREATED = "2024-05-01T10:15:00.000+02:00";
export const ENTRY = "2024/2024-05-01_101500_b3nc.md";

// A long entry whose last part is typed live: the player redraws a big text at every keystroke.
export async function seedReplay(root: string): Promise<string> {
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

export interface FrameFigures {
  fps: number;
  longestMs: number;
  timelineMsPerSecond: number;
}
