// @vitest-environment jsdom
import { promises as fs } from "node:fs";
import { join } from "node:path";
import { act, cleanup, configure, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { StorageContext } from "../../context/StorageContext";
import { desktopHandle, type DirHandle } from "../../host/storage";
import { installNodeHost, type NodeHost } from "../../host/testing/nodeHost";
import { putFile } from "../../host/testing/diskFiles";
import type { EntryMeta } from "../../journal/journalIndex";
import type { Note } from "../../journal/notes";
import type { Reflection } from "../../reflect/reflection";
import type { TypingScript } from "../../replay/typingScript";
import { ReflectView, type ReflectViewProps } from "./ReflectView";

const STANDOUT = "I think the quiet mornings are what I miss most.";
const QUESTION = "Why do I keep coming back to this same place?";
const DATE = "2024-03-14T09:30:00.000+05:30";
const QUESTION_DATE = "2024-03-10T21:00:00.000+05:30";

const record = (created: string, filename: string): EntryMeta => ({
  id: filename,
  filename,
  created,
  modified: created,
  source: "written",
  preview: "",
  hasPhotos: false,
});
const standoutEntry = record(DATE, "2024/2024-03-14_093000_aaaa.md");
const questionEntry = record(QUESTION_DATE, "2024/2024-03-10_210000_bbbb.md");
const reflection: Reflection = {
  standout: { text: STANDOUT, date: DATE },
  questions: [{ text: QUESTION, date: QUESTION_DATE }],
  periodLabel: "MARCH 10 — MARCH 14",
};

// "I think" typed out over 600 ms, Markdown marks and all.
const script: TypingScript = {
  frames: [
    { text: "I", caret: 1, t: 0 },
    { text: "I think", caret: 7, t: 300 },
    { text: "I *think* the quiet mornings are what I miss most.", caret: 50, t: 600 },
  ],
  durationMs: 600,
  finalText: "I *think* the quiet mornings are what I miss most.",
};

let host: NodeHost;
let root: DirHandle;
let reducedMotion = false;
let drawnFrames = 0;

beforeAll(() => {
  // The first read of a fresh journal folder can take a while on a busy machine.
  configure({ asyncUtilTimeout: 5000 });
  // jsdom has no 2D canvas: count the frames the ambient canvas draws instead.
  HTMLCanvasElement.prototype.getContext = function () {
    return {
      setTransform() {},
      clearRect() {
        drawnFrames++;
      },
      beginPath() {},
      arc() {},
      fill() {},
      moveTo() {},
      lineTo() {},
      stroke() {},
    } as unknown as CanvasRenderingContext2D;
  } as unknown as typeof HTMLCanvasElement.prototype.getContext;
  window.matchMedia = ((query: string) => ({ matches: reducedMotion && query === "(prefers-reduced-motion: reduce)" })) as typeof window.matchMedia;
});
beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
  reducedMotion = false;
  drawnFrames = 0;
});
afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
  await host.dispose();
});

async function put(relative: string, text: string): Promise<void> {
  await putFile(join(host.root, relative), text);
}

async function engagementFile(): Promise<Record<string, Record<string, unknown>> | null> {
  try {
    return JSON.parse(await fs.readFile(join(host.root, "reflect", "engagement.json"), "utf8")).sentences;
  } catch {
    return null;
  }
}

function mount(props: Partial<ReflectViewProps> = {}) {
  const handlers = {
    onReadEntry: vi.fn(),
    onWatchSentence: vi.fn(),
  };
  const find = (date: string) => [standoutEntry, questionEntry].find((meta) => meta.created === date);
  const view = render(
    <StorageContext.Provider value={{ root, index: [standoutEntry, questionEntry], reloadIndex: async () => {}, updateIndex: async () => [] }}>
      <ReflectView
        reflection={reflection}
        findEntry={find}
        skipAnimations={false}
        standoutScript={null}
        {...handlers}
        {...props}
      />
    </StorageContext.Provider>,
  );
  const q = <T extends HTMLElement = HTMLElement>(selector: string) => view.container.querySelector<T>(selector);
  return { ...view, ...handlers, q };
}

const FAKE_CLOCK: Parameters<typeof vi.useFakeTimers>[0] = {
  toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance"],
};

async function advance(ms: number): Promise<void> {
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
}

describe("the reveal", () => {
  it("brings each line in at its time and no sooner", async () => {
    vi.useFakeTimers(FAKE_CLOCK);
    const view = mount();
    const shown = () => ({
      period: view.q(".reflection__period")!.style.opacity,
      standout: view.q(".reflection__standout")!.style.opacity,
      cite: view.q(".reflection__cite")!.style.opacity,
      qlabel: view.q(".reflection__qlabel")!.style.opacity,
      question: view.q(".reflection__question")!.style.animation !== "",
    });
    expect(shown()).toEqual({ period: "0", standout: "0", cite: "0", qlabel: "0", question: false });
    expect(view.q(".reflection__standout")!.style.transform).toBe("translateY(1.2rem) scale(0.98)");
    expect(view.q(".reflection__standout")!.style.transition).toContain("1600ms cubic-bezier(0.16, 1, 0.3, 1)");
    await advance(199);
    expect(shown().period).toBe("0");
    await advance(1);
    expect(shown().period).toBe("1");
    await advance(599); // 799
    expect(shown().standout).toBe("0");
    await advance(1);
    expect(shown()).toEqual({ period: "1", standout: "1", cite: "0", qlabel: "0", question: false });
    await advance(600); // 1400
    expect(shown().cite).toBe("1");
    await advance(800); // 2200
    expect(shown().qlabel).toBe("1");
    expect(view.q(".reflection__question")!.style.opacity).toBe("0");
    await advance(300); // 2500
    expect(view.q(".reflection__question")!.style.animation).toMatch(/^question-twinkle \d+(\.\d+)?ms cubic-bezier\(0\.16, 1, 0\.3, 1\) both$/);
    expect(view.q(".reflection__question")!.textContent).toBe(`“${QUESTION}”`);
  });

  it("types the standout when the script is its own, and waits with the cite until typing is done", async () => {
    vi.useFakeTimers(FAKE_CLOCK);
    const view = mount({ standoutScript: script });
    const live = () => view.q(".reflection__quote-live")!;
    expect(view.q(".reflection__quote-size")!.textContent).toBe(script.finalText);
    await advance(800);
    await advance(20);
    expect(live().textContent).toBe("I");
    await advance(300);
    expect(live().textContent).toBe("I think");
    expect(view.q(".reflection__type-caret--done")).toBeNull();
    await advance(300);
    // Done: the plain sentence, not its Markdown source.
    expect(live().textContent).toBe(STANDOUT);
    expect(view.q(".reflection__type-caret--done")).not.toBeNull();
    expect(view.q(".reflection__cite")!.style.opacity).toBe("0");
    await advance(800 + 600 + 650 - 1420);
    expect(view.q(".reflection__cite")!.style.opacity).toBe("1"); // 800 + 600 + 650
  });

  it.each([
    ["reduced motion", true, script],
    ["a script of another sentence", false, { ...script, finalText: "Something else entirely was typed here." }],
  ])("does not type with %s, and fades the standout in on the plain timing", async (_name, reduced, given) => {
    reducedMotion = reduced;
    vi.useFakeTimers(FAKE_CLOCK);
    const view = mount({ standoutScript: given });
    expect(view.q(".reflection__quote--typing")).toBeNull();
    expect(view.q("p.reflection__quote")!.textContent).toBe(STANDOUT);
    await advance(1400);
    expect(view.q(".reflection__cite")!.style.opacity).toBe("1");
  });

  it("shows questions alone from 800 ms every 400 ms, marked solo", async () => {
    vi.useFakeTimers(FAKE_CLOCK);
    const second = { text: "What if the answer was here the whole time?", date: QUESTION_DATE };
    const view = mount({ reflection: { standout: null, questions: [reflection.questions[0], second], periodLabel: "P" } });
    const twinkling = () => Array.from(view.container.querySelectorAll<HTMLElement>(".reflection__question"), (p) => p.style.animation !== "");
    await advance(800);
    expect(twinkling()).toEqual([true, false]);
    await advance(399);
    expect(twinkling()).toEqual([true, false]);
    await advance(1);
    expect(twinkling()).toEqual([true, true]);
    expect(view.container.querySelectorAll(".reflection__question--solo")).toHaveLength(2);
    expect(view.q(".reflection__qlabel")).toBeNull();
  });
});

describe("impressions and opening lines", () => {
  it("counts one showing of every line at mount", async () => {
    mount({ highlightedOf: (text) => text === QUESTION });
    await waitFor(async () => expect(await engagementFile()).not.toBeNull());
    const sentences = (await engagementFile())!;
    expect(sentences["i think the quiet mornings are what i miss most."]).toMatchObject({ impressions: 1 });
    expect(sentences["i think the quiet mornings are what i miss most."].resurfaces).toBeUndefined();
    expect(sentences[QUESTION.toLowerCase()]).toMatchObject({ impressions: 1, resurfaces: 1 });
  });

  it("with skipAnimations shows everything at once, types nothing and counts no showing", async () => {
    const view = mount({ skipAnimations: true, standoutScript: script });
    expect(view.q(".reflection__quote--typing")).toBeNull();
    for (const selector of [".reflection__period", ".reflection__standout", ".reflection__cite", ".reflection__qlabel"]) {
      expect(view.q(selector)!.style.opacity).toBe("1");
      expect(view.q(selector)!.style.transition).toBe("");
    }
    expect(view.q(".reflection__question")!.getAttribute("style")).toBeNull();
    fireEvent.click(view.q(".reflection__standout")!);
    expect(view.onReadEntry).toHaveBeenCalledWith(standoutEntry, STANDOUT);
    await waitFor(async () => expect(await engagementFile()).not.toBeNull());
    expect(Object.values((await engagementFile())!)).toEqual([expect.objectContaining({ opens: 1 })]);
    expect(Object.values((await engagementFile())!)[0].impressions).toBeUndefined();
  });

  it("opens the sheet on a touch tap of a line with replays, and the entry directly with a mouse", async () => {
    await put(`entries/2024/2024-03-14_093000_aaaa/replays/2024-03-14T09-30-00.000+05-30.jsonl`, '{"type":"meta"}\n');
    const view = mount({ skipAnimations: true });
    // Only the standout's entry has a replay to watch.
    await waitFor(() => expect(view.q('.reflection__standout [aria-label="Watch it being written"]')).not.toBeNull());
    expect(view.q('.reflection__item--question [aria-label="Watch it being written"]')).toBeNull();

    const standout = view.q(".reflection__standout")!;
    fireEvent.pointerDown(standout, { pointerType: "touch" });
    fireEvent.click(standout);
    await waitFor(() => expect(view.q(".reflection__sheet")).not.toBeNull());
    expect(view.onReadEntry).not.toHaveBeenCalled();
    expect(Array.from(view.container.querySelectorAll(".reflection__sheet-btn"), (b) => b.textContent)).toEqual([
      "Open entry",
      "Watch it being written",
      "Cancel",
    ]);
    fireEvent.click(view.getByText("Watch it being written", { selector: ".reflection__sheet-btn" }));
    expect(view.onWatchSentence).toHaveBeenCalledWith(standoutEntry, STANDOUT);
    expect(view.q(".reflection__sheet")).toBeNull();

    fireEvent.pointerDown(standout, { pointerType: "mouse" });
    fireEvent.click(standout);
    expect(view.onReadEntry).toHaveBeenCalledWith(standoutEntry, STANDOUT);
    // A touch on a line without replays opens it too.
    const question = view.q(".reflection__item--question")!;
    fireEvent.pointerDown(question, { pointerType: "touch" });
    fireEvent.click(question);
    await waitFor(() => expect(view.onReadEntry).toHaveBeenCalledWith(questionEntry, QUESTION));
    expect(view.q(".reflection__sheet")).toBeNull();
  });
});

describe("highlights and notes", () => {
  it("flips a highlight at once and falls back to the App's answer when it fails", async () => {
    let answer: (value: boolean | null) => void = () => {};
    const onToggleHighlight = vi.fn(() => new Promise<boolean | null>((resolve) => (answer = resolve)));
    const view = mount({ skipAnimations: true, highlightedOf: () => false, onToggleHighlight });
    const button = () => view.q<HTMLButtonElement>('.reflection__standout .reflection__engage-btn[aria-pressed]')!;
    expect(button().getAttribute("aria-label")).toBe("Highlight this line");
    fireEvent.click(button());
    expect(onToggleHighlight).toHaveBeenCalledWith(DATE, STANDOUT);
    expect(button().getAttribute("aria-label")).toBe("Remove highlight");
    expect(button().className).toContain("reflection__engage-btn--active");
    await act(async () => answer(null));
    expect(button().getAttribute("aria-label")).toBe("Highlight this line");
    expect(view.onReadEntry).not.toHaveBeenCalled();
  });

  it("shows a new note at once as pending-0 and drops it again when the App answers null", async () => {
    let answer: (value: { notes: Note[] } | null) => void = () => {};
    const onAddNote = vi.fn(() => new Promise<{ notes: Note[] } | null>((resolve) => (answer = resolve)));
    const view = mount({ skipAnimations: true, onAddNote });
    fireEvent.click(view.q('.reflection__standout [aria-label="Respond to this line"]')!);
    const input = view.q<HTMLInputElement>(".reflection__note-input")!;
    expect(document.activeElement).toBe(input);
    expect(input.placeholder).toBe("Respond…");
    fireEvent.change(input, { target: { value: "  Still true.  " } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onAddNote).toHaveBeenCalledTimes(1);
    expect(onAddNote).toHaveBeenCalledWith(DATE, STANDOUT, "Still true.");
    expect(view.q(".reflection__note-input")).toBeNull();
    expect(view.q(".reflection__note")!.textContent).toBe("Still true.");
    expect(view.q('.reflection__standout [aria-label="Respond to this line"]')!.className).toContain("--active");
    await act(async () => answer(null));
    expect(view.q(".reflection__notes")).toBeNull();
  });

  it("removes a note edited to empty at once and asks the App to remove it; Escape cancels an edit", async () => {
    const notes: Note[] = [{ id: "2024-03-15", text: "Written the next day." }];
    const onEditNote = vi.fn(async () => ({ notes: [] }));
    const view = mount({ skipAnimations: true, notesOf: (text) => (text === STANDOUT ? notes : []), onEditNote });
    const note = view.q(".reflection__note")!;
    expect(note.title).toBe("Edit this response");
    expect(note.querySelector(".reflection__note-date")?.textContent).toBe("15 March 2024");

    fireEvent.click(note);
    let input = view.q<HTMLInputElement>(".reflection__note-input")!;
    expect(input.value).toBe("Written the next day.");
    const outer = vi.fn();
    window.addEventListener("keydown", outer);
    fireEvent.change(input, { target: { value: "" } });
    fireEvent.keyDown(input, { key: "Escape" });
    window.removeEventListener("keydown", outer);
    expect(outer).not.toHaveBeenCalled();
    expect(view.q(".reflection__note")!.textContent).toContain("Written the next day.");

    fireEvent.click(view.q(".reflection__note")!);
    input = view.q<HTMLInputElement>(".reflection__note-input")!;
    fireEvent.change(input, { target: { value: "   " } });
    fireEvent.blur(input);
    expect(onEditNote).toHaveBeenCalledWith(DATE, STANDOUT, "2024-03-15", "");
    expect(view.q(".reflection__notes")).toBeNull();
    expect(view.onReadEntry).not.toHaveBeenCalled();
  });
});

describe("the ambient canvas", () => {
  it("draws every animation frame while shown and leaves no frame or timer behind when the view goes", async () => {
    vi.useFakeTimers(FAKE_CLOCK);
    const view = mount({ skipAnimations: false });
    await advance(100);
    expect(drawnFrames).toBeGreaterThan(3);
    window.dispatchEvent(new Event("resize")); // leaves a refit timer pending
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
    const drawn = drawnFrames;
    await advance(1000);
    expect(drawnFrames).toBe(drawn);
  });
});
