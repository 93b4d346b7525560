// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { StorageContext, type StorageContextValue } from "../../context/StorageContext";
import { desktopHandle } from "../../host/storage";
import type { EntryMeta } from "../../journal/journalIndex";
import { TimelineView } from "./TimelineView";
import { entryDateTimeLabel } from "../entry/entryDates";
import { feedPages, formatCardDate, renderedPages, resetTimelineState, timelineOrder } from "./timelineModel";

// jsdom has no layout, so the sentinel's coming into reach is played by hand.
let observers: Array<{ callback: IntersectionObserverCallback; targets: Element[] }> = [];
class FakeObserver {
  private entry: { callback: IntersectionObserverCallback; targets: Element[] };
  constructor(callback: IntersectionObserverCallback) {
    this.entry = { callback, targets: [] };
    observers.push(this.entry);
  }
  observe(target: Element) {
    this.entry.targets.push(target);
  }
  disconnect() {
    observers = observers.filter((item) => item !== this.entry);
  }
}

function sentinelComesIntoReach() {
  act(() => {
    for (const { callback, targets } of [...observers]) {
      callback(targets.map((target) => ({ target, isIntersecting: true })) as unknown as IntersectionObserverEntry[], {} as IntersectionObserver);
    }
  });
}

function record(at: number, extra: Partial<EntryMeta> = {}): EntryMeta {
  const created = new Date(2020, 0, 1 + at, 9, 30).toISOString();
  return {
    id: `id-${at}`,
    filename: `2020/e${at}.md`,
    created,
    modified: created,
    source: "written",
    preview: `Entry ${at}`,
    hasPhotos: false,
    highlights: [],
    ...extra,
  };
}

function mount(index: EntryMeta[], onSelectEntry = vi.fn()) {
  const value: StorageContextValue = {
    root: desktopHandle("/nowhere"),
    index,
    reloadIndex: vi.fn(async () => undefined),
    updateIndex: vi.fn(async () => index),
  };
  return render(
    <StorageContext.Provider value={value}>
      <TimelineView onSelectEntry={onSelectEntry} onNewEntry={vi.fn()} />
    </StorageContext.Provider>,
  );
}

beforeEach(() => {
  resetTimelineState();
  observers = [];
  vi.stubGlobal("IntersectionObserver", FakeObserver);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("TimelineView", () => {
  it("renders 150 cards of 400, grows a page at a time, and keeps count and scroll on return", () => {
    const index = Array.from({ length: 400 }, (_, at) => record(at));
    const first = mount(index);
    const cards = () => first.container.querySelectorAll("article.entry-card");
    expect(cards()).toHaveLength(150);
    // Newest first.
    expect(cards()[0].querySelector(".entry-card__preview")!.textContent).toBe("Entry 399");
    sentinelComesIntoReach();
    expect(cards()).toHaveLength(300);
    sentinelComesIntoReach();
    expect(cards()).toHaveLength(400);
    expect(first.container.querySelector(".timeline-view__sentinel")).toBeNull();
    const list = first.container.querySelector(".timeline-view__list")!;
    list.scrollTop = 1234;
    fireEvent.scroll(list);
    first.unmount();

    const again = mount(index);
    expect(again.container.querySelectorAll("article.entry-card")).toHaveLength(400);
    expect(again.container.querySelector(".timeline-view__list")!.scrollTop).toBe(1234);
  });

  it("clips previews at 100 characters and marks photo-only entries", () => {
    const exact = "x".repeat(100);
    const { container } = mount([
      record(3, { preview: exact }),
      record(2, { preview: `${exact}y` }),
      record(1, { preview: "", hasPhotos: true }),
    ]);
    const previews = [...container.querySelectorAll(".entry-card__preview")].map((p) => p.textContent);
    expect(previews).toEqual([exact, `${exact}…`, "No text"]);
    const photoCard = container.querySelectorAll("article.entry-card")[2];
    expect(photoCard.querySelector(".entry-card__preview--empty")).not.toBeNull();
    expect(photoCard.querySelector('[aria-label="Has photos"]')).not.toBeNull();
  });

  it("lists every highlight in order under its entry's date and opens the entry with the text", () => {
    const onSelect = vi.fn();
    const meta = record(5, { highlights: ["one", "two", "three"] });
    const { container, getByRole } = mount([record(1), meta], onSelect);
    fireEvent.click(getByRole("tab", { name: "Highlights" }));
    const quotes = [...container.querySelectorAll(".entry-card--highlight")];
    expect(quotes.map((card) => card.querySelector(".entry-card__quote")!.textContent)).toEqual(["one", "two", "three"]);
    const date = container.querySelector("article.entry-card--highlight .entry-card__date")!;
    expect(date.getAttribute("datetime")).toBe(meta.created);
    fireEvent.keyDown(quotes[1], { key: "Enter" });
    expect(onSelect).toHaveBeenCalledWith(meta, "two");
  });

  it("shows the empty screens of each feed", () => {
    const { container, getByRole } = mount([]);
    expect(container.querySelector(".timeline-view__empty")!.textContent).toContain("No entries yet.");
    fireEvent.click(getByRole("tab", { name: "Highlights" }));
    expect(container.querySelector(".timeline-view__empty")!.textContent).toContain("No highlights yet.");
  });
});

describe("entry dates of the cards and the delete question", () => {
  it.each([
    ["formatCardDate", formatCardDate],
    ["entryDateTimeLabel", entryDateTimeLabel],
  ])("%s gives the British long date with weekday and a 24-hour time", (_name, format) => {
    const text = format(new Date(2025, 5, 10, 15, 45).toISOString());
    expect(text).toContain("Tuesday");
    expect(text).toContain("10 June 2025");
    expect(text).toContain("15:45");
  });

  it("labels each card with its date", () => {
    const meta = record(4);
    const { container } = mount([meta]);
    const card = container.querySelector("article.entry-card")!;
    expect(card.getAttribute("aria-label")).toBe(`Entry from ${formatCardDate(meta.created)}`);
    expect(card.querySelector(".entry-card__date")!.textContent).toBe(formatCardDate(meta.created));
  });
});

describe("renderedPages", () => {
  it("shows the first count items in pages of 150, keeping whole pages as they are", () => {
    const items = Array.from({ length: 400 }, (_, at) => at);
    const pages = feedPages(items);
    expect(pages.map((page) => page.length)).toEqual([150, 150, 100]);
    for (const count of [0, 150, 200, 300, 400, 500]) {
      const shown = renderedPages(pages, count);
      expect(shown.flat()).toEqual(items.slice(0, count));
      shown.forEach((page, at) => {
        if (page.length === pages[at].length) expect(page).toBe(pages[at]);
      });
    }
  });
});

describe("timelineOrder", () => {
  it("puts the newest first, keeps index order for equal times and undated records last", () => {
    const same = "2024-05-01T10:00:00.000+00:00";
    const list = [
      record(0, { id: "undated", created: "sometime" }),
      record(0, { id: "a", created: same }),
      record(0, { id: "newer", created: "2024-06-01T10:00:00.000+00:00" }),
      record(0, { id: "b", created: "2024-05-01T10:00:00.000Z" }),
    ];
    expect(timelineOrder(list).map((meta) => meta.id)).toEqual(["newer", "a", "b", "undated"]);
  });
});
