// The CPU the program's process tree uses with Reflect on screen and nothing touched, over the
// seeded journal of years of use, against a floor page in the same program and window that draws
// the same particle field (the same count, sizes and drawing, on a canvas of the same size) and
// nothing else. Also printed: the Write view, the Timeline and the Entry view at rest, and keys
// typed into a line's note against the same keys typed over the floor. Run it with
// `bench/run.sh at-scale`; it prints figures and asserts nothing.
import { Key } from "../../ui/driver/webdriver";
import { generatedJournal } from "../../ui/driver/generatedJournal";
import { harnessPage, inPage, openPage, waitUntil, type NimbrelSession } from "../../ui/driver/nimbrel";
import { cpuShare, firstView, median, row, startOver } from "./atScaleSession";

const REST_MS = 10_000;
const ROUNDS = Number(process.env.NIMBREL_BENCH_ROUNDS ?? 1);
// The time a view is given to finish its entrance (fades, the typed quote) before it counts as at rest.
const SETTLE_MS = 2000;
// The floor's canvas options, to compare ways of painting the field without a change of the program.
const FLOOR_CONTEXT = JSON.parse(process.env.REFLECT_FLOOR_CONTEXT ?? "{}") as CanvasRenderingContext2DSettings;

interface Field {
  width: number;
  height: number;
}

const press = async (session: NimbrelSession, ...keys: string[]) =>
  (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(...keys));

const present = (session: NimbrelSession, selector: string) =>
  inPage<boolean>(session, `async (load, selector) => !!document.querySelector(selector)`, selector);

const settle = () => new Promise((resolve) => setTimeout(resolve, SETTLE_MS));

// Reflect with its typed quote done: the caret that types it stays only until the last key.
async function reflectAtRest(session: NimbrelSession): Promise<Field> {
  if (!(await present(session, ".reflection"))) await press(session, Key.CONTROL, "1");
  await waitUntil(() => present(session, ".reflection canvas"), "Reflect", 60_000);
  await waitUntil(
    () => inPage<boolean>(session, `async () => !document.querySelector(".reflection__type-caret:not(.reflection__type-caret--done)")`),
    "the typed quote to end",
    60_000,
    200,
  );
  await settle();
  return inPage<Field>(session, `async () => {
    const canvas = document.querySelector(".reflection canvas");
    return { width: canvas.clientWidth, height: canvas.clientHeight };
  }`);
}

// The floor: a page holding nothing but the canvas, drawn every frame as the Reflect view's is.
const FLOOR = `async (load, width, height, options) => {
  const ambient = await load("views/reflect/ambient.ts");
  document.body.style.margin = "0";
  const canvas = document.createElement("canvas");
  canvas.style.cssText = "position:fixed;left:0;top:0;width:" + width + "px;height:" + height + "px;pointer-events:none";
  document.body.append(canvas);
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const context = canvas.getContext("2d", options);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  const style = ambient.ambientStyleForMonth();
  const particles = [];
  const total = ambient.particleCount(width, height, style);
  for (let i = 0; i < total; i++) particles.push(ambient.makeParticle(width, height, style));
  const dark = document.documentElement.getAttribute("data-theme") === "dark";
  const draw = () => {
    context.clearRect(0, 0, width, height);
    const tint = ambient.particleTint(dark);
    context.fillStyle = tint;
    context.strokeStyle = tint;
    for (const particle of particles) {
      ambient.advanceParticle(particle, style, width, height);
      context.globalAlpha = ambient.particleAlpha(particle.opacity, dark);
      ambient.drawParticle(context, particle, style);
    }
    context.globalAlpha = 1;
    requestAnimationFrame(draw);
  };
  requestAnimationFrame(draw);
  return total;
}`;

const shares: Record<"reflect" | "floor" | "write" | "timeline" | "entry", number[]> = {
  reflect: [],
  floor: [],
  write: [],
  timeline: [],
  entry: [],
};
// Milliseconds from the first key of a sentence typed at WebDriver's pace to the last one in the field.
const typing = { reflect: [] as number[], floor: [] as number[] };
const TYPED = "the quick brown fox jumps over the lazy dog";

async function typedIn(session: NimbrelSession): Promise<number> {
  const field = await session.driver.switchTo().activeElement();
  const started = performance.now();
  await field.sendKeys(TYPED);
  await waitUntil(
    () => inPage<boolean>(session, `async (load, length) => document.activeElement.value.length >= length`, TYPED.length),
    "the typed keys",
    60_000,
    10,
  );
  return performance.now() - started;
}

let particles = 0;
let field: Field = { width: 0, height: 0 };

const journal = await generatedJournal("reflect-at-rest");
for (let round = 0; round < ROUNDS; round++) {
  const session = await startOver(journal.root);
  try {
    await firstView(session);
    field = await reflectAtRest(session);
    shares.reflect.push(await cpuShare(session, REST_MS));

    await press(session, Key.CONTROL, "n");
    await waitUntil(() => present(session, ".write-view"), "the Write view");
    await settle();
    shares.write.push(await cpuShare(session, REST_MS));

    await press(session, Key.CONTROL, "2");
    await waitUntil(() => present(session, ".timeline-view article.entry-card"), "the Timeline");
    await settle();
    shares.timeline.push(await cpuShare(session, REST_MS));

    await session.driver.findElement({ css: "article.entry-card" }).click();
    await waitUntil(() => present(session, ".entry-view__content"), "the Entry view");
    await settle();
    shares.entry.push(await cpuShare(session, REST_MS));

    await press(session, Key.CONTROL, "1");
    await waitUntil(() => present(session, ".reflection__standout"), "Reflect again", 60_000);
    await settle();
    await inPage(session, `async () => document.querySelector('.reflection__standout button[aria-label="Respond to this line"]').click()`);
    await waitUntil(() => present(session, ".reflection__note-input:focus"), "the note's input");
    typing.reflect.push(await typedIn(session));

    await openPage(session, harnessPage);
    particles = await inPage<number>(session, FLOOR, field.width, field.height, FLOOR_CONTEXT);
    await settle();
    shares.floor.push(await cpuShare(session, REST_MS));
    await inPage(session, `async () => { const input = document.createElement("input"); input.style.cssText = "position:fixed;left:40px;top:40px"; document.body.append(input); input.focus(); }`);
    typing.floor.push(await typedIn(session));
  } finally {
    await session.stop();
  }
}

const percent = (share: number) => `${(share * 100).toFixed(0)}%`;
const floor = median(shares.floor);
console.log(
  row(
    "Reflect at rest",
    `${percent(median(shares.reflect))} of a core over ${REST_MS / 1000} s / floor ${percent(floor)} (${particles} particles on ${field.width} x ${field.height})`,
    median(shares.reflect) / floor,
  ),
);
for (const [name, key] of [["Write view", "write"], ["Timeline", "timeline"], ["Entry view", "entry"]] as const) {
  console.log(`  ${name} at rest: ${percent(median(shares[key]))} of a core (${(median(shares[key]) / floor).toFixed(2)}x the floor)`);
}
console.log(
  `  Typing into a line's note: ${TYPED.length} keys in ${median(typing.reflect).toFixed(0)} ms / ${median(typing.floor).toFixed(0)} ms into a field over the floor's canvas (${(median(typing.reflect) / median(typing.floor)).toFixed(2)}x)`,
);
process.exit(0);
