// @vitest-environment jsdom
import { join } from "node:path";
import { cleanup, configure, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { StorageContext } from "../../context/StorageContext";
import { desktopHandle, type DirHandle } from "../../host/storage";
import { installNodeHost, type NodeHost } from "../../host/testing/nodeHost";
import { putFile } from "../../host/testing/diskFiles";
import { serializeEntry } from "../../journal/entryFormat";
import type { EntryMeta } from "../../journal/journalIndex";
import { encodeReplayLines, type ReplayEvent } from "../../journal/replayRecorder";
import { ReplayView } from "./ReplayView";
import { rememberPlayThrough } from "./playThrough";

const ENTRY = "2024/2024-05-01_101500_ab12.md";
const REPLAYS = "entries/2024/2024-05-01_101500_ab12/replays";
const FIRST = "2024-05-01T10-15-00.000+05-30.jsonl";
const SECOND = "2024-05-02T08-00-00.000+05-30.jsonl";
const NO_REPLAY = "No replay was recorded for this entry.";

let host: NodeHost;
let root: DirHandle;
const meta: EntryMeta = {
  id: "e1",
  filename: ENTRY,
  created: "2024-05-01T10:15:00.000+05:30",
  modified: "2024-05-02T08:00:00.000+05:30",
  source: "written",
  preview: "",
  hasPhotos: false,
};

beforeAll(() => {
  // The first read of a fresh journal folder can take a while on a busy machine.
  configure({ asyncUtilTimeout: 5000 });
  // jsdom lays nothing out; the caret and the scroll only need their measurements to run.
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 }) as DOMRect;
});
beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
  rememberPlayThrough(false);
});
afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  await host.dispose();
});

async function put(relative: string, text: string): Promise<void> {
  await putFile(join(host.root, relative), text);
}

const metaLine = (initialText: string, startedAt = "2024-05-01T10:15:00.000+05:30"): ReplayEvent => ({
  type: "meta",
  t: 0,
  sessionId: "s",
  startedAt,
  initialText,
});

function typing(text: string, from: number, times: number[]): ReplayEvent[] {
  return times.map((t, i) => ({ type: "insert", t, pos: from + i, text: text[i] }));
}

async function seed(body: string, files: Record<string, string>): Promise<void> {
  await put(
    `entries/${ENTRY}`,
    serializeEntry({ id: "e1", created: meta.created, modified: meta.modified, source: "written", photos: [], body }),
  );
  for (const [name, text] of Object.entries(files)) await put(`${REPLAYS}/${name}`, text);
}

// Two sessions: "Hello" typed, then " world." added the next day.
async function seedTwoSessions(): Promise<void> {
  await seed("Hello world.", {
    [FIRST]: encodeReplayLines([metaLine(""), ...typing("Hello", 0, [0, 20, 40, 60, 80]), { type: "commit", t: 90, reason: "done" }]),
    [SECOND]: encodeReplayLines([metaLine("Hello", "2024-05-02T08:00:00.000+05:30"), ...typing(" world.", 5, [0, 10, 20, 30, 40, 50, 60])]),
  });
}

function mount(props: Partial<Parameters<typeof ReplayView>[0]> = {}) {
  const onBack = vi.fn();
  const view = render(
    <StorageContext.Provider value={{ root, index: [meta], reloadIndex: async () => {}, updateIndex: async () => [meta] }}>
      <ReplayView meta={meta} onBack={onBack} {...props} />
    </StorageContext.Provider>,
  );
  const text = () => view.container.querySelector<HTMLTextAreaElement>(".replay-view__text");
  const button = (label: string) => view.container.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`);
  const chip = (label: string) =>
    Array.from(view.container.querySelectorAll<HTMLButtonElement>(".replay-view__chip")).find((node) => node.textContent === label)!;
  return { ...view, onBack, text, button, chip };
}

describe("playback", () => {
  it("plays the first session, stops at its end, and Play moves on into the second to the saved text", async () => {
    await seedTwoSessions();
    const view = mount();
    await waitFor(() => expect(view.button("Play")).not.toBeNull()); // stopped at the first session's end
    expect(view.text()!.value).toBe("Hello");
    expect(view.container.querySelector(".replay-view__strip-label")?.textContent).toMatch(/^Written — /);
    const markers = view.container.querySelectorAll<HTMLElement>(".replay-view__track-marker");
    expect(Array.from(markers).map((marker) => marker.style.left)).toEqual(["50%"]);
    expect(markers[0].title).toMatch(/^Edited — /);

    fireEvent.click(view.button("Play")!);
    await waitFor(() => expect(view.button("Replay")).not.toBeNull());
    expect(view.text()!.value).toBe("Hello world.");
    expect(view.text()!.selectionStart).toBe(12);
    expect(view.container.querySelector(".replay-view__track-fill")).toHaveProperty("style.width", "100%");
  });

  it("opens at a sentence typed in the second session right after it was completed", async () => {
    await seedTwoSessions();
    const view = mount({ targetSentence: "Hello world." });
    await waitFor(() => expect(view.button("Replay")).not.toBeNull());
    expect(view.text()!.value).toBe("Hello world.");
    expect(view.container.querySelector(".replay-view__strip-label")?.textContent).toMatch(/^Edited — /);
  });

  it("opens stopped at the end for a start beyond the timeline, and Replay plays again from the start", async () => {
    await seedTwoSessions();
    const view = mount({ startAtMs: 60_000 });
    await waitFor(() => expect(view.button("Replay")).not.toBeNull());
    expect(view.container.querySelector(".replay-view__track")?.getAttribute("aria-valuenow")).toBe("2000");
    fireEvent.click(view.button("Replay")!);
    expect(view.text()!.value).toBe("");
    expect(view.button("Pause")).not.toBeNull();
  });

  it("seeks to the clicked point of the track and stops", async () => {
    await seed("a.b", {
      [FIRST]: encodeReplayLines([metaLine(""), ...typing("a.b", 0, [0, 4000, 10_000])]),
    });
    const view = mount();
    await waitFor(() => expect(view.button("Pause")).not.toBeNull());
    const track = view.container.querySelector<HTMLElement>(".replay-view__track")!;
    track.getBoundingClientRect = () => ({ left: 100, width: 400, top: 0, height: 20, right: 500, bottom: 20 }) as DOMRect;
    fireEvent.click(track, { clientX: 300 });
    expect(view.text()!.value).toBe("a.");
    expect(track.getAttribute("aria-valuenow")).toBe("4000");
    expect(view.button("Play")).not.toBeNull();
  });

  it("plays through into the next session once switched on, and the next view remembers it", async () => {
    await seedTwoSessions();
    const first = mount();
    await waitFor(() => expect(first.button("Play")).not.toBeNull());
    fireEvent.click(first.chip("Play through"));
    expect(first.chip("Play through").getAttribute("aria-pressed")).toBe("true");
    first.unmount();

    const second = mount();
    expect(second.chip === undefined).toBe(false);
    await waitFor(() => expect(second.button("Replay")).not.toBeNull());
    expect(second.chip("Play through").className).toContain("replay-view__chip--active");
    expect(second.text()!.value).toBe("Hello world.");
  });

  it("keeps speeds and skip pauses per view, and leaves on Escape", async () => {
    await seedTwoSessions();
    const view = mount();
    await waitFor(() => expect(view.text()).not.toBeNull());
    expect(view.chip("4×").className).toBe("replay-view__chip replay-view__chip--active");
    fireEvent.click(view.chip("16×"));
    expect(view.chip("16×").className).toContain("--active");
    expect(view.chip("4×").className).toBe("replay-view__chip");
    fireEvent.click(view.chip("Skip pauses"));
    expect(view.chip("Skip pauses").getAttribute("aria-pressed")).toBe("false");
    const event = new KeyboardEvent("keydown", { key: "Escape", cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(view.onBack).toHaveBeenCalledTimes(1);
  });
});

describe("bad replay files", () => {
  it("plays a damaged file as far as it goes and ends on the saved text", async () => {
    const lines = encodeReplayLines([metaLine(""), ...typing("Hi there", 0, [0, 10, 20, 30, 40, 50, 60, 70])]).split("\n");
    lines[3] = "{broken"; // the space: the rest plays as "Hithere"
    await seed("Hi there.", { [FIRST]: lines.join("\n"), [SECOND]: "not json at all\n" });
    const view = mount();
    await waitFor(() => expect(view.button("Replay")).not.toBeNull());
    expect(view.text()!.value).toBe("Hi there.");
    // The unreadable second file is no session: nothing marks a second one on the track.
    expect(view.container.querySelectorAll(".replay-view__track-marker")).toHaveLength(0);
  });

  it.each([
    ["no replays folder", {}, NO_REPLAY],
    ["only files that are no session", { [FIRST]: '{"type":"insert","t":0,"pos":0,"text":"x"}\n' }, "No replay for this entry could be loaded."],
  ])("says so when there is %s", async (_name, files, message) => {
    await seed("Body.", files);
    const view = mount();
    await waitFor(() => expect(view.container.querySelector(".replay-view__message")?.textContent).toBe(message));
    expect(view.container.querySelector(".replay-view__bar")).toBeNull();
    expect(view.container.querySelector(".replay-view__topbar")).not.toBeNull();
  });

  it("loads afresh for another entry and never shows the previous one's film", async () => {
    await seedTwoSessions();
    const view = mount();
    await waitFor(() => expect(view.button("Play")).not.toBeNull());
    const other = { ...meta, id: "e2", filename: "2024/2024-05-03_090000_cd34.md" };
    view.rerender(
      <StorageContext.Provider value={{ root, index: [meta, other], reloadIndex: async () => {}, updateIndex: async () => [] }}>
        <ReplayView meta={other} onBack={() => {}} />
      </StorageContext.Provider>,
    );
    expect(view.text()).toBeNull(); // loading: only the top bar
    await waitFor(() => expect(view.container.querySelector(".replay-view__message")?.textContent).toBe(NO_REPLAY));
  });

  it("leaves no pending step behind when it goes mid-play", async () => {
    await seed("abc", { [FIRST]: encodeReplayLines([metaLine(""), ...typing("abc", 0, [0, 1900, 3800])]) });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    const view = mount();
    await vi.waitFor(() => expect(view.text()?.value).toBe("a"));
    expect(view.button("Pause")).not.toBeNull();
    expect(vi.getTimerCount()).toBeGreaterThan(0); // the wait for "b"
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
