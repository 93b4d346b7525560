// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { StorageContext } from "../../context/StorageContext";
import { desktopHandle } from "../../host/storage";
import { toLocalIso } from "../../journal/entryFormat";
import type { EntryMeta } from "../../journal/journalIndex";
import { NimbrelView } from "./NimbrelView";
import { rediscoveryCandidates, yearsAgoLabel } from "./rediscoveryModel";

function at(year: number, month: number, day: number, extra: Partial<EntryMeta> = {}): EntryMeta {
  const created = toLocalIso(new Date(year, month - 1, day, 21, 15));
  return {
    id: `${year}-${month}-${day}${extra.hasPhotos ? "-p" : ""}`,
    filename: `${year}/${year}-${month}-${day}.md`,
    created,
    modified: created,
    source: "written",
    preview: "Something happened",
    hasPhotos: false,
    ...extra,
  };
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("rediscoveryCandidates on 2 March 2026", () => {
  const today = new Date(2026, 2, 2, 8, 0);

  it("keeps earlier years' entries within three days of the 2nd of March, photos first, then newest", () => {
    const index = [
      at(2025, 3, 1),
      at(2025, 3, 5),
      at(2025, 3, 6),
      at(2025, 2, 27),
      at(2026, 3, 2),
      at(2025, 3, 2, { preview: "   " }),
      at(2024, 3, 4),
      at(2021, 3, 3, { hasPhotos: true, preview: "" }),
    ];
    expect(rediscoveryCandidates(index, today).map((meta) => meta.id)).toEqual([
      "2021-3-3-p",
      "2025-3-5",
      "2025-3-1",
      "2024-3-4",
    ]);
  });

  it.each([
    [2025, "A year ago"],
    [2024, "Two years ago"],
    [2021, "Five years ago"],
    [2019, "7 years ago"],
  ])("labels a slide from %i as %s", (year, label) => {
    expect(yearsAgoLabel(at(year, 3, 2).created, today)).toBe(label);
  });
});

describe("NimbrelView", () => {
  function mount(index: EntryMeta[]) {
    return render(
      <StorageContext.Provider
        value={{ root: desktopHandle("/nowhere"), index, reloadIndex: async () => undefined, updateIndex: async () => index }}
      >
        <NimbrelView onSelectEntry={vi.fn()} />
      </StorageContext.Provider>,
    );
  }

  function swipe(target: Element, dx: number) {
    fireEvent.touchStart(target, { touches: [{ clientX: 200, clientY: 100 }] });
    fireEvent.touchEnd(target, { changedTouches: [{ clientX: 200 + dx, clientY: 105 }] });
    act(() => vi.advanceTimersByTime(450));
  }

  it("ignores a right swipe on the first slide and wraps a left swipe on the last", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 2, 2, 8, 0));
    const index = [at(2025, 3, 2, { preview: "newer" }), at(2024, 3, 2, { preview: "older" })];
    const { container } = mount(index);
    const view = container.querySelector(".nimbrel-view--slideshow")!;
    const shown = () => container.querySelector(".nimbrel-slide__preview")!.textContent;
    expect(shown()).toBe("newer");
    swipe(view, 120);
    expect(shown()).toBe("newer");
    swipe(view, -120);
    expect(shown()).toBe("older");
    expect(container.querySelector(".nimbrel-dot--active")).toBe(container.querySelectorAll(".nimbrel-dot")[1]);
    swipe(view, -120);
    expect(shown()).toBe("newer");
  });

  it("keeps a dot chosen just before the automatic advance", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 2, 2, 8, 0));
    const index = [1, 2, 3].map((day) => at(2025 - day, 3, 2, { preview: `slide ${day}` }));
    const { container } = mount(index);
    const shown = () => container.querySelector(".nimbrel-slide__preview")!.textContent;
    act(() => vi.advanceTimersByTime(7800));
    fireEvent.click(container.querySelectorAll(".nimbrel-dot")[2]);
    act(() => vi.advanceTimersByTime(450));
    expect(shown()).toBe("slide 3");
    expect(container.querySelector(".nimbrel-dot--active")).toBe(container.querySelectorAll(".nimbrel-dot")[2]);
  });

  it("shows the empty screen when nothing from this time of year exists", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 2, 2, 8, 0));
    const { container } = mount([at(2025, 7, 2)]);
    expect(container.querySelector(".nimbrel-view__message")!.textContent).toBe(
      "Past memories from this time of year will appear here.",
    );
  });
});
