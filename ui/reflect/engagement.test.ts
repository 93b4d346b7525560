// @vitest-environment jsdom
import { promises as fs } from "node:fs";
import { join } from "node:path";
import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { desktopHandle, type DirHandle } from "../host/storage";
import { nodeFileCommands } from "../host/testing/nodeFileService";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import {
  applyMarkOpened,
  applyRecordShown,
  applySetDisliked,
  emptyEngagementStore,
  getSentenceRecord,
  isInCooldown,
  isReflectEngagementOn,
  loadEngagementStore,
  makeSentenceWeigher,
  normaliseSentenceKey,
  REFLECT_ENGAGEMENT_KEY,
  sentenceWeight,
  updateEngagementStore,
  updateSentenceRecord,
  useEngagement,
  type SentenceEngagement,
} from "./engagement";

const DAY = 86_400_000;
const NOW = Date.parse("2024-06-15T12:00:00.000Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();

describe("normaliseSentenceKey", () => {
  it.each([
    ["\u201cHello   world.\u201d", "hello world."],
    ["hello world.", "hello world."],
    ["  \"'Hi\tthere'\"  ", "hi there"],
    ["\u2018Single\u2019", "\u2018single\u2019"],
    ["\" spaced \"", " spaced "],
    ["\u00a0\u00c9COLE\u00a0\u00a0now\u00a0", "\u00e9cole now"],
    ["\"\u201d", ""],
  ])("%j -> %j", (text, key) => {
    expect(normaliseSentenceKey(text)).toBe(key);
  });
});

describe("sentenceWeight", () => {
  const cases: Array<[string, SentenceEngagement | undefined, number | undefined, boolean, boolean, number]> = [
    ["never shown", undefined, NOW, false, false, 1],
    ["never shown, highlighted", undefined, NOW, true, false, 2],
    ["never shown, noted", undefined, NOW, false, true, 2.5],
    ["never shown, both", undefined, NOW, true, true, 5],
    ["shown 3 times", { impressions: 3 }, NOW, false, false, 0.614125],
    ["decay stops at 12", { impressions: 40 }, NOW, false, false, 0.85 ** 12],
    ["opened twice", { impressions: 5, opens: 2 }, NOW, false, false, 1.3],
    ["opens count up to 4", { opens: 9 }, NOW, false, false, 1.6],
    ["disliked", { disliked: true, opens: 4 }, NOW, true, true, 0.05],
    ["responded", { respondedAt: "2024-01-01T00:00:00.000Z", impressions: 5 }, NOW, false, false, 0.15],
    ["empty response", { respondedAt: "", impressions: 1 }, NOW, false, false, 0.85],
    ["counts that are no numbers", { impressions: "3" as unknown as number }, NOW, false, false, 1],
    ["only updatedAt", { updatedAt: ago(DAY) }, NOW, true, false, 2],
    ["10 days ago, resurfaced once", { lastShownAt: ago(10 * DAY), resurfaces: 1 }, NOW, true, false, 0.75],
    ["10 days ago, never resurfaced", { lastShownAt: ago(10 * DAY), resurfaces: 0 }, NOW, true, false, 2],
    ["1 ms before the 7 days end", { lastShownAt: ago(7 * DAY - 1) }, NOW, true, false, 0.75],
    ["exactly 7 days", { lastShownAt: ago(7 * DAY) }, NOW, true, false, 2],
    ["224 days less 1 ms at 9 resurfaces", { lastShownAt: ago(224 * DAY - 1), resurfaces: 9 }, NOW, false, true, 0.75],
    ["224 days at 9 resurfaces", { lastShownAt: ago(224 * DAY), resurfaces: 9 }, NOW, false, true, 2.5],
    ["shown in the future", { lastShownAt: new Date(NOW + DAY).toISOString() }, NOW, true, false, 0.75],
    ["unparseable time", { lastShownAt: "last Tuesday" }, NOW, true, false, 2],
    ["no now", { lastShownAt: ago(DAY) }, undefined, true, false, 2],
    ["in cooldown, opened", { lastShownAt: ago(DAY), opens: 2 }, NOW, true, true, 0.75 * 1.3],
  ];
  it.each(cases)("%s", (_name, record, now, highlighted, noted, weight) => {
    expect(sentenceWeight(record, now, highlighted, noted)).toBeCloseTo(weight, 10);
  });

  it("is never in cooldown without a time shown", () => {
    expect(isInCooldown({ lastShownAt: "" }, NOW)).toBe(false);
    expect(isInCooldown({}, NOW)).toBe(false);
  });

  it("weighs through the store by the sentence's key", () => {
    const store = applyRecordShown(emptyEngagementStore(), ["\u201cA  line.\u201d"], ago(DAY));
    const weigh = makeSentenceWeigher(store, NOW, (s) => s.startsWith("a"), undefined);
    expect(weigh("a line.")).toBe(0.75);
    expect(weigh("A line.")).toBeCloseTo(0.85, 10);
    expect(weigh("Another one.")).toBe(1);
  });
});

describe("store changes", () => {
  it("never modify the given store, and an empty key changes nothing", () => {
    const before = emptyEngagementStore();
    const after = applyMarkOpened(before, ["One line."], "t1");
    expect(before.sentences).toEqual({});
    expect(getSentenceRecord(after, "one line.")).toEqual({ opens: 1, updatedAt: "t1" });
    expect(applyMarkOpened(after, ["  \u201c\u201d  "], "t2")).toBe(after);
    expect(applyRecordShown(after, [], "t2")).toBe(after);
  });

  it("count a sentence given twice twice, resurfacing only where the test says so", () => {
    const store = applyRecordShown(
      emptyEngagementStore(),
      ["Same.", "SAME.", "Other."],
      "2024-06-15T12:00:00.000Z",
      (s) => s === "SAME.",
    );
    expect(store.sentences).toEqual({
      "same.": { impressions: 2, lastShownAt: "2024-06-15T12:00:00.000Z", resurfaces: 1, updatedAt: "2024-06-15T12:00:00.000Z" },
      "other.": { impressions: 1, lastShownAt: "2024-06-15T12:00:00.000Z", updatedAt: "2024-06-15T12:00:00.000Z" },
    });
  });

  it("remove the dislike on undo, leaving a record that weighs like no counts", () => {
    const disliked = applySetDisliked(emptyEngagementStore(), "A line.", true, "t1");
    expect(getSentenceRecord(disliked, "a line.")?.disliked).toBe(true);
    const undone = applySetDisliked(disliked, "A line.", false, "t2");
    expect(getSentenceRecord(undone, "a line.")).toEqual({ updatedAt: "t2" });
    expect(sentenceWeight(getSentenceRecord(undone, "a line."), NOW)).toBe(1);
  });

  it("keep sentences named like object members as plain records", () => {
    let store = emptyEngagementStore();
    expect(getSentenceRecord(store, "constructor")).toBeUndefined();
    store = updateSentenceRecord(store, "__proto__", (r) => ({ ...r, opens: 1 }));
    store = applyMarkOpened(store, ["toString"]);
    expect(Object.keys(store.sentences)).toEqual(["__proto__", "tostring"]);
    expect(JSON.parse(JSON.stringify(store)).sentences.__proto__).toEqual({ opens: 1 });
  });
});

describe("the engagement file", () => {
  let host: NodeHost;
  let root: DirHandle;
  const filePath = () => join(host.root, "reflect", "engagement.json");
  const put = async (text: string) => {
    await fs.mkdir(join(host.root, "reflect"), { recursive: true });
    await fs.writeFile(filePath(), text);
  };
  const fileJson = async () => JSON.parse(await fs.readFile(filePath(), "utf8"));

  beforeEach(async () => {
    host = await installNodeHost();
    root = desktopHandle(host.root);
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(NOW);
  });
  afterEach(async () => {
    vi.useRealTimers();
    await host.dispose();
  });

  it("is created by the first change, whole, with 2-space indentation and no final line feed", async () => {
    expect(await loadEngagementStore(root)).toEqual(emptyEngagementStore());
    await updateEngagementStore(root, (s) => applyMarkOpened(s, ["One line."], new Date().toISOString()));
    const text = await fs.readFile(filePath(), "utf8");
    expect(text).toBe(
      JSON.stringify({ version: 1, sentences: { "one line.": { opens: 1, updatedAt: "2024-06-15T12:00:00.000Z" } } }, null, 2),
    );
    expect(text.endsWith("\n")).toBe(false);
  });

  it.each([
    ["not JSON", "{ broken"],
    ["another version", JSON.stringify({ version: 2, sentences: { "a line.": { opens: 4 } } })],
    ["no sentences object", JSON.stringify({ version: 1, sentences: [] })],
    ["a record that is no object", JSON.stringify({ version: 1, sentences: { "a line.": 3 } })],
  ])("%s reads as empty, is left alone until a real change, and is then set aside", async (_name, text) => {
    await put(text);
    expect(await loadEngagementStore(root)).toEqual(emptyEngagementStore());
    await updateEngagementStore(root, (s) => s);
    await updateEngagementStore(root, (s) => applyRecordShown(s, [], "t"));
    expect(await fs.readFile(filePath(), "utf8")).toBe(text);

    await updateEngagementStore(root, (s) => applyMarkOpened(s, ["New."], "t"));
    expect(await fileJson()).toEqual({ version: 1, sentences: { "new.": { opens: 1, updatedAt: "t" } } });
    const names = await fs.readdir(join(host.root, "reflect"));
    const aside = names.filter((name) => name.startsWith("engagement.damaged-"));
    expect(aside).toEqual(["engagement.damaged-20240615T120000000Z.json"]);
    expect(await fs.readFile(join(host.root, "reflect", aside[0]), "utf8")).toBe(text);
  });

  it("drops legacy members on load and persists the cleaned store, other members kept", async () => {
    await put(
      JSON.stringify({
        version: 1,
        owner: "kept",
        sentences: {
          "only liked.": { liked: true, updatedAt: "t0" },
          "commented.": { comment: "hm", opens: 2, colour: "blue" },
          "plain.": { impressions: 1 },
        },
      }),
    );
    expect((await loadEngagementStore(root)).sentences).toEqual({
      "commented.": { opens: 2, colour: "blue" },
      "plain.": { impressions: 1 },
    });
    await updateEngagementStore(root, (s) => applyMarkOpened(s, ["Plain."], "t1"));
    expect(await fileJson()).toEqual({
      version: 1,
      owner: "kept",
      sentences: { "commented.": { opens: 2, colour: "blue" }, "plain.": { impressions: 1, opens: 1, updatedAt: "t1" } },
    });
  });

  it("refuses a change while the file cannot be read, and keeps its records for later", async () => {
    const text = JSON.stringify({ version: 1, sentences: { "kept.": { opens: 3 } } });
    await put(text);
    host.override("plugin:fs|read_text_file", async () => {
      throw "permission denied";
    });
    await expect(updateEngagementStore(root, (s) => applyMarkOpened(s, ["New."], "t"))).rejects.toThrow(
      "reflect/engagement.json could not be read",
    );
    expect(await fs.readFile(filePath(), "utf8")).toBe(text);
    host.override("plugin:fs|read_text_file", null);
    await updateEngagementStore(root, (s) => applyMarkOpened(s, ["New."], "t"));
    expect(Object.keys((await fileJson()).sentences)).toEqual(["kept.", "new."]);
  });

  it("writes quick changes one after another, each on the one before", async () => {
    const written: string[] = [];
    host.override("plugin:fs|write_text_file", async (request) => {
      const path = (request.args as Record<string, string>).path;
      if (path.includes("engagement.json")) written.push(new TextDecoder().decode(request.bytes));
      return nodeFileCommands["plugin:fs|write_text_file"](request);
    });
    const steps = [1, 2, 3].map(() => updateEngagementStore(root, (s) => applyMarkOpened(s, ["A line."], "t")));
    const results = await Promise.all(steps);
    expect(results.map((s) => s.sentences["a line."].opens)).toEqual([1, 2, 3]);
    expect(written.map((text) => JSON.parse(text).sentences["a line."].opens)).toEqual([1, 2, 3]);
  });

  it("keeps a change whose write failed out of the store the next change sees", async () => {
    let failures = 1;
    host.override("plugin:fs|rename", async (request) => {
      if (failures-- > 0) throw "disk full";
      return nodeFileCommands["plugin:fs|rename"](request);
    });
    const seen: Array<boolean | undefined> = [];
    const first = updateEngagementStore(root, (s) => applySetDisliked(s, "A line.", true, "t1"));
    const second = updateEngagementStore(root, (s) => {
      seen.push(getSentenceRecord(s, "A line.")?.disliked);
      return applyMarkOpened(s, ["Other."], "t2");
    });
    await expect(first).rejects.toBe("disk full");
    await second;
    expect(seen).toEqual([undefined]);
    expect((await fileJson()).sentences).toEqual({ "other.": { opens: 1, updatedAt: "t2" } });
  });

  it("puts every handle of one folder in one queue", async () => {
    const handles = [desktopHandle(host.root), desktopHandle(host.root), desktopHandle(`${host.root}/`)];
    await Promise.all(
      handles.flatMap((handle, i) => [
        updateEngagementStore(handle, (s) => applyMarkOpened(s, [`Line ${i}.`], "t")),
        updateEngagementStore(handle, (s) => applyMarkOpened(s, ["Shared."], "t")),
      ]),
    );
    const sentences = (await fileJson()).sentences;
    expect(Object.keys(sentences).sort()).toEqual(["line 0.", "line 1.", "line 2.", "shared."]);
    expect(sentences["shared."].opens).toBe(3);
  });

  it("reads the file afresh once its queue has run dry", async () => {
    await updateEngagementStore(root, (s) => applyMarkOpened(s, ["Mine."], "t"));
    await put(JSON.stringify({ version: 1, sentences: { "synced.": { opens: 1 } } }));
    await updateEngagementStore(root, (s) => applyMarkOpened(s, ["Mine."], "t"));
    expect((await fileJson()).sentences).toEqual({ "synced.": { opens: 1 }, "mine.": { opens: 1, updatedAt: "t" } });
  });

  describe("useEngagement", () => {
    beforeEach(() => {
      vi.useRealTimers();
    });

    it("loads the file into the view's copy without writing, then shows each written change", async () => {
      await put(JSON.stringify({ version: 1, sentences: { "a line.": { opens: 2 } } }));
      const before = await fs.stat(filePath());
      const { result } = renderHook(() => useEngagement(root));
      expect(result.current.get("A line.")).toBeUndefined();
      await waitFor(() => expect(result.current.get("A line.")?.opens).toBe(2));
      expect((await fs.stat(filePath())).mtimeMs).toBe(before.mtimeMs);

      act(() => result.current.recordShown(["A line.", "Other line."], (s) => s === "A line."));
      await waitFor(() => expect(result.current.get("other line.")?.impressions).toBe(1));
      expect(result.current.get("a line.")).toMatchObject({ opens: 2, impressions: 1, resurfaces: 1 });
      expect((await fileJson()).sentences["a line."].lastShownAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    });

    it("after a failed write, Show less still sets the dislike the view does not show", async () => {
      const { result } = renderHook(() => useEngagement(root));
      await waitFor(() => expect(host.calls.some((c) => c.command === "plugin:fs|read_text_file")).toBe(true));
      let failWrites = true;
      host.override("plugin:fs|rename", async (request) => {
        if (failWrites) throw "disk full";
        return nodeFileCommands["plugin:fs|rename"](request);
      });
      act(() => result.current.toggleDislike("A line."));
      // A marker change that must run after the toggle: once it has failed as well, so has the toggle.
      await expect(updateEngagementStore(root, (s) => applyMarkOpened(s, ["Marker."], "t"))).rejects.toBe("disk full");
      expect(result.current.get("A line.")?.disliked).toBeUndefined();

      failWrites = false;
      act(() => result.current.toggleDislike("A line."));
      await waitFor(() => expect(result.current.get("A line.")?.disliked).toBe(true));
      expect((await fileJson()).sentences).toEqual({ "a line.": { disliked: true, updatedAt: expect.any(String) } });
    });
  });
});

describe("isReflectEngagementOn", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    localStorage.clear();
  });
  it.each([
    [null, true],
    ["on", true],
    ["OFF", true],
    ["off", false],
  ])("stored %j is %s", (value, on) => {
    if (value !== null) localStorage.setItem(REFLECT_ENGAGEMENT_KEY, value);
    expect(isReflectEngagementOn()).toBe(on);
  });
  it("is on without local storage", () => {
    vi.stubGlobal("localStorage", undefined);
    expect(isReflectEngagementOn()).toBe(true);
  });
});
