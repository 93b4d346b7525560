import { describe, expect, it } from "vitest";
import type { EntryMeta } from "../journal/journalIndex";
import {
  backTarget,
  initialNavigation,
  navigate,
  NO_SURFACE,
  type NavigationEvent,
  type NavigationState,
} from "./navigation";

const record = (id: string): EntryMeta => ({
  id,
  filename: `2024/2024-03-01_090000_${id}.md`,
  created: "2024-03-01T09:00:00.000+00:00",
  modified: "2024-03-01T09:00:00.000+00:00",
  source: "written",
  preview: id,
  hasPhotos: false,
  highlights: [],
});
const read = record("read");
const other = record("other");
const editing = { ...NO_SURFACE, editing: true, hasNotes: true };
const focus = { section: "about" as const, nonce: 7 };

const at = (fields: Partial<NavigationState>): NavigationState => ({ ...initialNavigation, ...fields });

// Each row: where the root stands, what happens, and the fields that must hold afterwards.
const rows: Array<[string, Partial<NavigationState>, NavigationEvent, Partial<NavigationState>]> = [
  ["go to the Timeline clears the entry", { view: "entry", entryMeta: read }, { type: "go", view: "timeline" }, { view: "timeline", entryMeta: null, lastMainView: "timeline" }],
  ["go to Nimbrel clears the entry", { view: "settings", entryMeta: read }, { type: "go", view: "nimbrel" }, { view: "nimbrel", entryMeta: null }],
  ["go to Write clears the entry", { view: "timeline", entryMeta: read }, { type: "go", view: "write" }, { view: "write", entryMeta: null }],
  ["go to Reflect skips the reveal from then on", { view: "timeline", entryMeta: read }, { type: "go", view: "reflection" }, { view: "reflection", entryMeta: null, skipAnimations: true }],
  ["go to the entry (Back from Settings) keeps it", { view: "settings", entryMeta: read, lastMainView: "entry" }, { type: "go", view: "entry" }, { view: "entry", entryMeta: read }],
  ["a new entry keeps the entry read", { view: "entry", entryMeta: read, surface: editing }, { type: "show", view: "write" }, { view: "write", entryMeta: read, surface: NO_SURFACE }],
  ["opening an entry remembers where from", { view: "nimbrel" }, { type: "openEntry", meta: read, flash: "a line" }, { view: "entry", entryMeta: read, flashSentence: "a line", entryOrigin: "nimbrel" }],
  ["opening an entry from an entry keeps the origin", { view: "entry", entryMeta: read, entryOrigin: "reflection" }, { type: "openEntry", meta: other }, { entryMeta: other, flashSentence: null, entryOrigin: "reflection" }],
  ["Reflect's line opens its entry with Reflect as origin", { view: "reflection" }, { type: "readEntry", meta: read, flash: "line" }, { view: "entry", entryOrigin: "reflection", flashSentence: "line" }],
  ["a replay holds its record as the entry, origin unchanged", { view: "reflection", entryOrigin: "timeline" }, { type: "openReplay", meta: read, sentence: "s" }, { view: "replay", entryMeta: read, replayTarget: { meta: read, sentence: "s" }, entryOrigin: "timeline", lastMainView: "write" }],
  ["closing a replay returns to its entry", { view: "replay", entryMeta: read, replayTarget: { meta: read } }, { type: "closeReplay" }, { view: "entry", entryMeta: read, replayTarget: null }],
  ["a written draft finishes into its entry", { view: "write", entryOrigin: "nimbrel" }, { type: "draftFinished", record: read }, { view: "entry", entryMeta: read, entryOrigin: "timeline" }],
  ["an empty draft finishes into the Timeline", { view: "write" }, { type: "draftFinished", record: null }, { view: "timeline", entryMeta: null }],
  ["no reflection to show: Write, the entry cleared", { view: "timeline", entryMeta: read }, { type: "noReflection" }, { view: "write", entryMeta: null }],
  ["Settings keeps the entry and where Back leads", { view: "entry", entryMeta: read, lastMainView: "timeline" }, { type: "openSettings", focus }, { view: "settings", entryMeta: read, settingsFocus: focus, lastMainView: "timeline" }],
  ["leaving Settings drops its summons", { view: "settings", settingsFocus: focus }, { type: "go", view: "timeline" }, { settingsFocus: null }],
  ["history onto an entry that is gone: the Timeline", { view: "write" }, { type: "history", view: "entry", reflectionHeld: false }, { view: "timeline" }],
  ["history onto a replay that is gone: its entry", { view: "timeline", entryMeta: read }, { type: "history", view: "replay", reflectionHeld: false }, { view: "entry", entryMeta: read }],
  ["history onto a replay with neither: the Timeline", { view: "write" }, { type: "history", view: "replay", reflectionHeld: false }, { view: "timeline" }],
  ["history onto Reflect skips the reveal when held", { view: "timeline", entryMeta: read }, { type: "history", view: "reflection", reflectionHeld: true }, { view: "reflection", skipAnimations: true, entryMeta: null }],
  ["history onto Reflect with none held animates", { view: "timeline" }, { type: "history", view: "reflection", reflectionHeld: false }, { skipAnimations: false }],
  ["the surface is stored on the entry", { view: "entry", entryMeta: read }, { type: "surface", surface: editing }, { surface: editing }],
  ["another journal drops what was open", { view: "settings", entryMeta: read, replayTarget: { meta: read }, entryOrigin: "nimbrel" }, { type: "journalChanged" }, { view: "settings", entryMeta: null, replayTarget: null, entryOrigin: "timeline" }],
  ["the first ready view is remembered once", { view: "reflection", firstReadyView: "timeline" }, { type: "ready" }, { firstReadyView: "timeline" }],
  ["leaving the first view ends type-to-start", { view: "reflection", firstReadyView: "reflection" }, { type: "go", view: "timeline" }, { typeToStart: false }],
  ["type-to-start stays off on return", { view: "timeline", firstReadyView: "reflection", typeToStart: false }, { type: "go", view: "reflection" }, { typeToStart: false }],
  ["changes before the first ready view leave type-to-start on", { view: "write" }, { type: "show", view: "reflection" }, { typeToStart: true }],
];

describe("navigate", () => {
  it.each(rows)("%s", (_name, from, event, expected) => {
    const next = navigate(at(from), event);
    expect(next).toMatchObject(expected);
  });

  it("counts every view change, and only those", () => {
    const start = at({ view: "timeline" });
    expect(navigate(start, { type: "show", view: "timeline" }).navigations).toBe(1);
    expect(navigate(start, { type: "surface", surface: editing }).navigations).toBe(0);
    expect(navigate(start, { type: "flashHandled" })).toBe(start);
  });
});

describe("backTarget", () => {
  it.each<[string, Partial<NavigationState>, string | null]>([
    ["replay to its entry", { view: "replay" }, "entry"],
    ["entry to where it was opened", { view: "entry", entryOrigin: "nimbrel" }, "nimbrel"],
    ["Settings to the last main view", { view: "settings", lastMainView: "timeline" }, "timeline"],
    ["Settings opened over an entry that is gone", { view: "settings", lastMainView: "entry", entryMeta: null, entryOrigin: "reflection" }, "reflection"],
    ["Settings opened over an entry still held", { view: "settings", lastMainView: "entry", entryMeta: read }, "entry"],
    ["nowhere from the Timeline", { view: "timeline" }, null],
  ])("%s", (_name, from, expected) => {
    expect(backTarget(at(from))).toBe(expected);
  });
});
