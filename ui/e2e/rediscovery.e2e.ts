// The rediscovery view in the real engine over years of entries: at this time of year dozens of
// past entries come back, and every dot that chooses one stays visible, clickable and clear of the
// slide's text at every window size the program allows.
import { Key, Origin } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { generatedJournal } from "../driver/generatedJournal";
import { inPage, screenshot, startNimbrel, waitUntil, windowId, xdotool, type NimbrelSession } from "../driver/nimbrel";
import { rediscoveryCandidates } from "../views/rediscovery/rediscoveryModel";

interface DotLayout {
  inner: [number, number];
  dots: number;
  // Dots whose centre, once scrolled into view, is not the dot itself (hidden, covered, shrunk).
  unreachable: number[];
  // Dots drawn over any of the slide's visible text.
  overText: number[];
  smallest: number;
  slideBottom: number;
  dotsTop: number;
}

// Every dot is brought into view inside its row (which may scroll) and hit-tested at its centre.
const DOT_LAYOUT = `async () => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const row = document.querySelector(".nimbrel-dots");
  const slide = document.querySelector(".nimbrel-slide");
  const slideBox = slide.getBoundingClientRect();
  const texts = [...slide.querySelectorAll(".nimbrel-slide__year, .nimbrel-slide__date, .nimbrel-slide__preview")]
    .map((element) => element.getBoundingClientRect())
    .map((box) => ({ left: box.left, right: box.right, top: Math.max(box.top, slideBox.top), bottom: Math.min(box.bottom, slideBox.bottom) }))
    .filter((box) => box.bottom > box.top);
  const dots = [...row.querySelectorAll(".nimbrel-dot")];
  const unreachable = [];
  const overText = [];
  let smallest = Infinity;
  for (const [at, dot] of dots.entries()) {
    dot.scrollIntoView({ block: "nearest", inline: "nearest" });
    await frame();
    const box = dot.getBoundingClientRect();
    // The drawn dot is the content box: the box less its padding.
    const pad = parseFloat(getComputedStyle(dot).paddingLeft);
    smallest = Math.min(smallest, box.width - 2 * pad, box.height - 2 * pad);
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    if (document.elementFromPoint(x, y) !== dot) unreachable.push(at);
    if (texts.some((text) => box.left < text.right && box.right > text.left && box.top < text.bottom && box.bottom > text.top)) overText.push(at);
  }
  return {
    inner: [innerWidth, innerHeight],
    dots: dots.length,
    unreachable,
    overText,
    smallest,
    slideBottom: slideBox.bottom,
    dotsTop: row.getBoundingClientRect().top,
  };
}`;

describe("rediscovery with many candidates", () => {
  let session: NimbrelSession;
  let expected: number;

  beforeAll(async () => {
    const journal = await generatedJournal("rediscovery");
    expected = rediscoveryCandidates(journal.metas, new Date()).length;
    session = await startNimbrel({ settings: { rootPath: journal.root } });
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("keeps every dot visible, reachable and off the text at every window size", async () => {
    // Eight years of entries bring back dozens at any time of year (fewer at a month's ends,
    // where only the days within the month count): more than one row holds.
    expect(expected).toBeGreaterThan(20);
    await waitUntil(
      async () => (await inPage<number>(session, `async () => document.querySelectorAll(".app__main > *").length`)) > 0 || undefined,
      "the journal to open",
      60_000,
    );
    await (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(Key.CONTROL, "3"));
    await waitUntil(
      async () => (await inPage<number>(session, `async () => document.querySelectorAll(".nimbrel-dot").length`)) === expected || undefined,
      "a dot for every candidate",
    );

    const id = await windowId(session);
    // The program's own minimum is 640 x 480.
    for (const [width, height] of [
      [1024, 768],
      [1280, 870],
      [640, 500],
      [640, 480],
    ]) {
      await xdotool(session, "windowsize", id, String(width), String(height));
      await waitUntil(
        async () => (await inPage<number>(session, `async () => innerWidth`)) === width || undefined,
        `the page at ${width} x ${height}`,
      );
      const layout = await inPage<DotLayout>(session, DOT_LAYOUT);
      await screenshot(session, `rediscovery-dots-${width}x${height}`);
      const size = `${width} x ${height}`;
      expect(layout.dots, size).toBe(expected);
      expect(layout.smallest, `${size}: every dot drawn at its size`).toBeGreaterThanOrEqual(6);
      expect(layout.unreachable, `${size}: dots hidden or covered`).toEqual([]);
      expect(layout.overText, `${size}: dots over the text`).toEqual([]);
      expect(layout.dotsTop, `${size}: the dots below the slide`).toBeGreaterThanOrEqual(layout.slideBottom - 0.5);
    }

    // The last dot, clicked where it is drawn, chooses the last slide.
    const last = await inPage<{ x: number; y: number }>(
      session,
      `async () => {
        const dot = [...document.querySelectorAll(".nimbrel-dot")].at(-1);
        dot.scrollIntoView({ block: "nearest" });
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const box = dot.getBoundingClientRect();
        return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
      }`,
    );
    await session.driver.actions().move({ origin: Origin.VIEWPORT, x: last.x, y: last.y }).click().perform();
    await waitUntil(
      async () =>
        (await inPage<boolean>(
          session,
          `async () => document.querySelector(".nimbrel-dot--active") === [...document.querySelectorAll(".nimbrel-dot")].at(-1)`,
        )) || undefined,
      "the last slide",
    );
  });
});
