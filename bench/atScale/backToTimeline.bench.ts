// The way back from an entry to the Timeline in the real program over the seeded journal of years
// of use: from the Escape key in the Entry view to the first painted frame that shows the list
// again with all its cards and at its place, once the Timeline has been paged to its end (3,000
// cards rendered) and, as the floor, with its first page of 150. Run it with
// `bench/run.sh at-scale`; it prints figures and asserts nothing.
import { Key } from "../../ui/driver/webdriver";
import { generatedJournal } from "../../ui/driver/generatedJournal";
import { inPage, waitUntil, type NimbrelSession } from "../../ui/driver/nimbrel";
import { firstView, median, row, startOver } from "./atScaleSession";

const ROUNDS = Number(process.env.NIMBREL_BENCH_ROUNDS ?? 5);
const FIRST_PAGE = 150;
// Style rules added to the page before the rounds, to try a change of the stylesheet without a build.
const EXTRA_CSS = process.env.BACK_BENCH_CSS ?? "";

const cards = (session: NimbrelSession) =>
  inPage<number>(session, `async () => document.querySelectorAll(".timeline-view__list article.entry-card").length`);

// Scrolls the list to its end a frame at a time until every card is rendered.
const PAGE_TO_END = `async (load, wanted) => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const list = document.querySelector(".timeline-view__list");
  while (list.querySelectorAll("article.entry-card").length < wanted) {
    list.scrollTop = list.scrollHeight;
    await frame();
  }
  list.scrollTop = list.scrollHeight;
  await frame();
  return list.querySelectorAll("article.entry-card").length;
}`;

// Opens the card nearest the middle of the list's visible part; answers the list's scroll position.
const OPEN_VISIBLE_CARD = `async () => {
  const list = document.querySelector(".timeline-view__list");
  const box = list.getBoundingClientRect();
  const middle = box.top + box.height / 2;
  const card = [...list.querySelectorAll("article.entry-card")].find((card) => {
    const rect = card.getBoundingClientRect();
    return rect.bottom > middle;
  });
  const scrollTop = list.scrollTop;
  card.click();
  return scrollTop;
}`;

// Watches for the Escape key and then, in each frame's animation callbacks, for the list to stand
// again with `count` cards at `scrollTop`, leaving the time from the key to the end of the first
// frame that paints it so on the window.
const WATCH_BACK = `async (load, count, scrollTop) => {
  window.__backBench = null;
  // Called from a frame's animation callbacks: a message posted there is handled once that frame
  // is painted.
  const afterPaint = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
  });
  const onKey = (event) => {
    if (event.key !== "Escape") return;
    window.removeEventListener("keydown", onKey, true);
    const pressed = performance.now();
    const check = async () => {
      const list = document.querySelector(".timeline-view__list");
      const back = list && !document.querySelector(".entry-view") &&
        list.querySelectorAll("article.entry-card").length === count && Math.abs(list.scrollTop - scrollTop) <= 1;
      if (!back) {
        requestAnimationFrame(check);
        return;
      }
      const seen = performance.now();
      const painted = await afterPaint();
      window.__backBench = { ms: painted - pressed, seen: seen - pressed, scrollTop: list.scrollTop };
    };
    check();
  };
  window.addEventListener("keydown", onKey, true);
  return null;
}`;

async function backTimes(session: NimbrelSession, count: number): Promise<number[]> {
  const times: number[] = [];
  if (EXTRA_CSS) {
    await inPage(session, `async (load, css) => { const style = document.createElement("style"); style.textContent = css; document.head.append(style); }`, EXTRA_CSS);
  }
  for (let round = 0; round < ROUNDS; round++) {
    const scrollTop = await inPage<number>(session, OPEN_VISIBLE_CARD);
    await waitUntil(
      () => inPage<boolean>(session, `async () => !!document.querySelector(".entry-view__content")`),
      "the Entry view",
      60_000,
    );
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await inPage(session, WATCH_BACK, count, scrollTop);
    await (await session.driver.switchTo().activeElement()).sendKeys(Key.ESCAPE);
    const back = await waitUntil(
      () => inPage<{ ms: number } | null>(session, `async () => window.__backBench`).then((value) => value ?? undefined),
      "the Timeline to come back",
      60_000,
    );
    times.push(back.ms);
    if (process.env.BACK_BENCH_DETAIL) console.log(JSON.stringify(back));
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  return times;
}

async function toTimeline(session: NimbrelSession): Promise<void> {
  await firstView(session);
  await (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(Key.CONTROL, "2"));
  await waitUntil(async () => (await cards(session)) > 0 || undefined, "the Timeline", 60_000);
}

const journal = await generatedJournal("back-to-timeline");
const total = journal.metas.length;

const few = await startOver(journal.root);
let firstPage: number[];
try {
  await toTimeline(few);
  // Down the first page, short of the point where the next one comes in.
  await inPage(few, `async () => { const list = document.querySelector(".timeline-view__list"); list.scrollTop = list.scrollHeight / 3; }`);
  firstPage = await backTimes(few, FIRST_PAGE);
} finally {
  await few.stop();
}

const many = await startOver(journal.root);
let allCards: number[];
try {
  await toTimeline(many);
  await inPage(many, PAGE_TO_END, total);
  allCards = await backTimes(many, total);
} finally {
  await many.stop();
}

const allMs = median(allCards);
const floorMs = median(firstPage);
console.log(
  row(
    `Back to a Timeline of ${total.toLocaleString("en-US")} rendered cards`,
    `${allMs.toFixed(0)} ms / ${floorMs.toFixed(0)} ms with ${FIRST_PAGE} cards (median of ${ROUNDS}; ${(allMs - floorMs).toFixed(0)} ms over)`,
    allMs / floorMs,
  ),
);
process.exit(0);
