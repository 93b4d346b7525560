// The Timeline's costs over a journal of 10,000 entries in the real program: the time from mounting
// to the first painted frame, and a scroll to the very end (paging in every card on the way) with
// the frames it dropped, against the same list drawn as plain text rows in the same engine and
// window. Run it with `bench/run.sh timeline`; it prints figures and asserts nothing.
import { LINK_PRODUCT_STYLESHEETS } from "../ui/driver/productStylesheets";
import { inPage, startNimbrel, type NimbrelSession } from "../ui/driver/nimbrel";

const ENTRIES = Number(process.env.TIMELINE_BENCH_ENTRIES ?? 10_000);
const SCROLL_STEP_PX = 4000;
const RUNS = Number(process.env.TIMELINE_BENCH_RUNS ?? 3);
// Style rules added to every run of the Timeline, to try a change of the stylesheet without a build.
const EXTRA_CSS = process.env.TIMELINE_BENCH_CSS ?? "";

// Mounts the subject in a fixed 760 x 720 box, times mount to the first painted frame, then
// scrolls the list by a fixed step every frame until it rests at its end with every row rendered,
// counting the refresh intervals (at 60 Hz) that went by without a new frame.
const RUN = `async (load, subject, count, step, feed, rowHeight, extraCss) => {
  const React = await load("react");
  const { createRoot } = await load("react-dom/client");
  const { desktopHandle } = await load("host/storage.ts");
  const { StorageContext } = await load("context/StorageContext.tsx");
  const { TimelineView } = await load("views/timeline/TimelineView.tsx");
  const model = await load("views/timeline/timelineModel.ts");
  await (${LINK_PRODUCT_STYLESHEETS})();
  await document.fonts.ready;
  model.resetTimelineState();
  model.rememberTimelineFeed(feed);
  const extra = document.createElement("style");
  extra.textContent = subject === "timeline" ? extraCss : "";
  document.head.append(extra);

  const index = [];
  for (let at = 0; at < count; at++) {
    const created = new Date(Date.UTC(2024, 0, 1) - at * 3_600_000).toISOString();
    index.push({
      id: "bench-" + at, filename: "2024/bench-" + at + ".md", created, modified: created, source: "written",
      preview: "Entry " + at + ": the morning light on the kettle, a letter by the window, a walk along the river in the rain.",
      hasPhotos: at % 7 === 0, highlights: feed === "highlights" ? ["the morning light on the kettle " + at] : [],
    });
  }
  const afterPaint = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
  }));
  await afterPaint();

  const container = document.createElement("div");
  container.style.cssText = "position:fixed;left:0;top:0;width:760px;height:720px;display:flex;flex-direction:column";
  document.body.append(container);
  const root = createRoot(container);
  const value = { root: desktopHandle("/bench"), index, reloadIndex: async () => {}, updateIndex: async () => index };
  function PlainRows() {
    return React.createElement("div", { className: "bench-list", style: { overflowY: "auto", flex: 1 } },
      index.map((meta) => React.createElement("div", { key: meta.id, style: rowHeight ? { height: rowHeight + "px", flexShrink: 0, overflow: "hidden" } : undefined }, meta.created + " " + (feed === "highlights" ? meta.highlights[0] : meta.preview))));
  }
  const started = performance.now();
  root.render(React.createElement(StorageContext.Provider, { value },
    subject === "timeline"
      ? React.createElement(TimelineView, { onSelectEntry: () => {}, onNewEntry: () => {} })
      : React.createElement(PlainRows)));
  const firstPaint = (await afterPaint()) - started;

  const list = container.querySelector(subject === "timeline" ? ".timeline-view__list" : ".bench-list");
  const rows = () => subject === "timeline" ? list.querySelectorAll("article.entry-card").length : list.children.length;
  const frames = [];
  let last = performance.now();
  const scrollStarted = last;
  // The scroll outlasts one script call; it leaves its figures on the window when it ends.
  window.__timelineBench = null;
  const tick = (now) => {
    frames.push(now - last);
    last = now;
    const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 1;
    if (atEnd && rows() === count) {
      const scrollMs = performance.now() - scrollStarted;
      const refresh = 1000 / 60;
      const dropped = frames.reduce((sum, gap) => sum + Math.max(0, Math.round(gap / refresh) - 1), 0);
      root.unmount();
      container.remove();
      extra.remove();
      window.__timelineBench = { firstPaint, scrollMs, frames: frames.length, dropped, rows: count };
      return;
    }
    list.scrollTop = list.scrollTop + step;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return null;
}`;

// Where one page's cost goes, away from the scroll: the Timeline is mounted, the list is put at its
// end so that the sentinel comes into reach, and for every page the time from the observer's call
// to the cards being in the document (React's render and commit), then the style and layout that
// the next read of the list's height forces, then the wait for the next frame and that frame's
// length, until every card is rendered.
const PAGES = `async (load, count, feed, extraCss) => {
  const React = await load("react");
  const { createRoot } = await load("react-dom/client");
  const { desktopHandle } = await load("host/storage.ts");
  const { StorageContext } = await load("context/StorageContext.tsx");
  const { TimelineView } = await load("views/timeline/TimelineView.tsx");
  const model = await load("views/timeline/timelineModel.ts");
  await (${LINK_PRODUCT_STYLESHEETS})();
  await document.fonts.ready;
  model.resetTimelineState();
  model.rememberTimelineFeed(feed);
  const extra = document.createElement("style");
  extra.textContent = extraCss;
  document.head.append(extra);
  const index = [];
  for (let at = 0; at < count; at++) {
    const created = new Date(Date.UTC(2024, 0, 1) - at * 3_600_000).toISOString();
    index.push({
      id: "bench-" + at, filename: "2024/bench-" + at + ".md", created, modified: created, source: "written",
      preview: "Entry " + at + ": the morning light on the kettle, a letter by the window, a walk along the river in the rain.",
      hasPhotos: at % 7 === 0, highlights: feed === "highlights" ? ["the morning light on the kettle " + at] : [],
    });
  }
  // The first call that finds the sentinel in reach since the last page came in is the one that
  // asked for the next page.
  const Native = window.IntersectionObserver;
  let calledAt = 0;
  window.IntersectionObserver = class extends Native {
    constructor(callback, options) {
      super((entries, observer) => {
        if (!calledAt && entries.some((entry) => entry.isIntersecting)) calledAt = performance.now();
        callback(entries, observer);
      }, options);
    }
  };
  const container = document.createElement("div");
  container.style.cssText = "position:fixed;left:0;top:0;width:760px;height:720px;display:flex;flex-direction:column";
  document.body.append(container);
  const root = createRoot(container);
  const value = { root: desktopHandle("/bench"), index, reloadIndex: async () => {}, updateIndex: async () => index };
  root.render(React.createElement(StorageContext.Provider, { value },
    React.createElement(TimelineView, { onSelectEntry: () => {}, onNewEntry: () => {} })));
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  let list;
  while (!(list = container.querySelector(".timeline-view__list"))) await frame();
  const cardHeight = list.querySelector("article.entry-card").getBoundingClientRect().height;
  const cards = () => list.querySelectorAll("article.entry-card").length;
  const pages = [];
  // Each page is timed from inside the task that put it in the document, so that a render that
  // lands between two awaits of this script is still seen; the list goes to its end again only
  // once the page's frame is painted, which brings the next page.
  let before = cards();
  await new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      const mutated = performance.now();
      const react = calledAt ? mutated - calledAt : NaN;
      calledAt = 0;
      const laidOutStart = performance.now();
      void list.scrollHeight;
      const laidOut = performance.now();
      requestAnimationFrame((frameAt) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          const painted = performance.now();
          pages.push({ cards: before, react, layout: laidOut - laidOutStart, toFrame: frameAt - laidOut, frame: painted - frameAt });
          before = cards();
          if (before >= count) {
            watch.disconnect();
            resolve();
          } else list.scrollTop = list.scrollHeight;
        };
        channel.port2.postMessage(null);
      });
    });
    watch.observe(list, { childList: true });
    list.scrollTop = list.scrollHeight;
  });
  window.IntersectionObserver = Native;
  extra.remove();
  root.unmount();
  container.remove();
  return { cardHeight, pages };
}`;

interface Page {
  cards: number;
  react: number | null;
  layout: number;
  toFrame: number;
  frame: number;
}

async function breakdown(session: NimbrelSession, feed: Feed): Promise<void> {
  const { cardHeight, pages } = await inPage<{ cardHeight: number; pages: Page[] }>(session, PAGES, ENTRIES, feed, EXTRA_CSS);
  console.log(`Where a page's cost goes, feed "${feed}", cards ${cardHeight.toFixed(1)} px high (ms; React = observer call to cards in the document, layout = the read after it, then to the next frame and that frame):`);
  const shown = process.env.TIMELINE_BENCH_ALL_PAGES ? pages : pages.filter((_, at) => at === 0 || at === pages.length - 1 || at % 16 === 0);
  // A figure the page could not take (NaN) comes back as null through JSON.
  const fixed = (value: number | null) => (value === null ? "n/a" : value.toFixed(1)).padStart(6);
  for (const page of shown) {
    console.log(
      `  after ${String(page.cards).padStart(6)} cards   React ${fixed(page.react)}   layout ${fixed(page.layout)}   to frame ${fixed(page.toFrame)}   frame ${fixed(page.frame)}`,
    );
  }
  const middle = (key: keyof Page) => {
    const values = pages.map((page) => page[key]).filter((value): value is number => value !== null);
    return values.length > 0 ? median(values) : null;
  };
  console.log(
    `  median of ${String(pages.length).padStart(3)} pages  React ${fixed(middle("react"))}   layout ${fixed(middle("layout"))}   to frame ${fixed(middle("toFrame"))}   frame ${fixed(middle("frame"))}`,
  );
}

type Subject = "plain" | "plain-card-height" | "timeline";

// Plain rows as tall as a card and its gap (12 px), so that the scroll covers the Timeline's
// distance: entry cards of this benchmark are 108 px high, highlight cards 92 px.
const CARD_PITCH_PX = { all: 120, highlights: 104 };

async function measure(session: NimbrelSession, subject: Subject, feed: Feed): Promise<Run> {
  const rowHeight = subject === "plain-card-height" ? CARD_PITCH_PX[feed] : 0;
  await inPage(session, RUN, subject === "timeline" ? "timeline" : "plain", ENTRIES, SCROLL_STEP_PX, feed, rowHeight, EXTRA_CSS);
  for (;;) {
    const run = await inPage<Run | null>(session, "async () => window.__timelineBench");
    if (run) return run;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

interface Run {
  firstPaint: number;
  scrollMs: number;
  frames: number;
  dropped: number;
  rows: number;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value: number) => `${value.toFixed(1)} ms`;
const ratio = (value: number, floor: number) => (floor > 0 ? `${(value / floor).toFixed(2)}x` : "n/a");

type Feed = "all" | "highlights";

async function scrollFigures(session: NimbrelSession, feed: Feed): Promise<void> {
  const results: Record<Subject, Run[]> = { plain: [], "plain-card-height": [], timeline: [] };
  for (let run = 0; run < RUNS; run++) {
    for (const subject of ["plain", "plain-card-height", "timeline"] as const) {
      results[subject].push(await measure(session, subject, feed));
    }
  }
  const summary = (subject: Subject) => ({
    firstPaint: median(results[subject].map((r) => r.firstPaint)),
    scrollMs: median(results[subject].map((r) => r.scrollMs)),
    dropped: median(results[subject].map((r) => r.dropped)),
    frames: median(results[subject].map((r) => r.frames)),
  });
  const plain = summary("plain");
  const timeline = summary("timeline");
  const tall = summary("plain-card-height");
  console.log(`Timeline, feed "${feed}", over ${ENTRIES} entries against plain text rows (median of ${RUNS} runs, scroll step ${SCROLL_STEP_PX} px):`);
  console.log(`  mount to first painted frame   Timeline ${ms(timeline.firstPaint)}   plain rows ${ms(plain.firstPaint)}   ratio ${ratio(timeline.firstPaint, plain.firstPaint)}`);
  console.log(`  scroll to the end              Timeline ${ms(timeline.scrollMs)}   plain rows ${ms(plain.scrollMs)}   ratio ${ratio(timeline.scrollMs, plain.scrollMs)}`);
  console.log(`  frames dropped while scrolling Timeline ${timeline.dropped} of ${timeline.frames}   plain rows ${plain.dropped} of ${plain.frames}   ratio ${ratio(timeline.dropped, plain.dropped)}`);
  console.log(`  against plain rows ${CARD_PITCH_PX[feed]} px apart (a card and its gap): scroll ${ms(tall.scrollMs)}, ratio ${ratio(timeline.scrollMs, tall.scrollMs)}; dropped ${tall.dropped} of ${tall.frames}, ratio ${ratio(timeline.dropped, tall.dropped)}`);
}

// TIMELINE_BENCH_FEEDS picks the feeds ("all,highlights" by default); TIMELINE_BENCH_BREAKDOWN=1
// adds the page-by-page breakdown of each, every 16th page or, with TIMELINE_BENCH_ALL_PAGES=1,
// every page.
async function main(): Promise<void> {
  const feeds = (process.env.TIMELINE_BENCH_FEEDS ?? "all,highlights").split(",") as Feed[];
  const session = await startNimbrel({ page: "driver/harness.html" });
  try {
    if (RUNS > 0) for (const feed of feeds) await scrollFigures(session, feed);
    if (process.env.TIMELINE_BENCH_BREAKDOWN === "1") for (const feed of feeds) await breakdown(session, feed);
  } finally {
    await session.stop();
  }
}

await main();
