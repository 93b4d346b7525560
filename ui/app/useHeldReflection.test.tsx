// @vitest-environment jsdom
import { promises as fs } from "node:fs";
import { join } from "node:path";
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { desktopHandle, type DirHandle } from "../host/storage";
import { putFile } from "../host/testing/diskFiles";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { toggleSentenceHighlight } from "../journal/highlights";
import { createIndexWriter, type IndexWriter } from "../journal/indexWriter";
import { readIndex, writeIndex, type EntryMeta } from "../journal/journalIndex";
import { addNote } from "../journal/notes";
import { patchEntryInIndex } from "../journal/patchEntry";
import { writeReplayFile } from "../journal/replayFiles";
import type { ReplayEvent } from "../journal/replayRecorder";
import { useHeldReflection, type HeldReflection, type ReflectionHolder } from "./useHeldReflection";
import { useNavigation, type Navigation } from "./useNavigation";

const FILENAME = "2024/2024-05-01_101500_ab12.md";
const CREATED = "2024-05-01T10:15:00.000+01:00";
const SENTENCE = "The sea was calm today.";
// Valid UTF-8 up to a last byte that is not: a reader with replacement turns it into U+FFFD.
const BYTES = Buffer.concat([
  Buffer.from(`---\nid: e1\ncreated: ${CREATED}\nmodified: ${CREATED}\nsource: written\nphotos: []\n---\n\n`),
  Buffer.from(`${SENTENCE}[^n1] More.\n\n[^n1]: Kept.\n`),
  Buffer.from([0xff]),
]);

let host: NodeHost;
let root: DirHandle;
let writer: IndexWriter;
const meta: EntryMeta = {
  id: "e1",
  filename: FILENAME,
  created: CREATED,
  modified: CREATED,
  source: "written",
  preview: SENTENCE,
  hasPhotos: false,
  highlights: [],
};

beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
  await putFile(join(host.root, "entries", FILENAME), BYTES);
  await writeIndex(root, [meta]);
  writer = createIndexWriter(root, [meta], () => undefined);
});
afterEach(async () => {
  vi.restoreAllMocks();
  await host.dispose();
});

function heldReflection(): HeldReflection {
  const { result } = renderHook(() => useHeldReflection(() => ({ root, writer })));
  const line = { text: SENTENCE, date: CREATED };
  act(() =>
    result.current.adopt(
      {
        reflection: { standout: line, questions: [], periodLabel: "May 2024" },
        isHighlighted: () => false,
        isNoted: () => true,
        notesOf: () => [],
      },
      null,
    ),
  );
  return result.current.held!;
}

describe("an entry file that is not UTF-8 text", () => {
  it.each<[string, () => Promise<unknown>]>([
    ["a patch", () => patchEntryInIndex(root, writer.update, meta, (body) => `${body} Added.`)],
    [
      "a highlight patch",
      () => patchEntryInIndex(root, writer.update, meta, (body) => toggleSentenceHighlight(body, SENTENCE)?.body ?? null),
    ],
    ["a note patch", () => patchEntryInIndex(root, writer.update, meta, (body) => addNote(body, SENTENCE, "New")?.body ?? null)],
    ["Reflect's highlight", () => heldReflection().toggleHighlightInEntry(CREATED, SENTENCE)],
    ["Reflect's new note", () => heldReflection().addNoteInEntry(CREATED, SENTENCE, "New")],
    ["Reflect's note edit", () => heldReflection().editNoteInEntry(CREATED, SENTENCE, "n1", "Changed")],
  ])("is left byte for byte by %s, which reports why", async (how, change) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const outcome = await change().then(
      (value) => ({ value, error: logged.mock.calls.flat().find((item) => item instanceof Error) }),
      (error: unknown) => ({ value: undefined, error }),
    );
    expect((outcome.error as Error | undefined)?.message, how).toBe(`${FILENAME} is not a text file`);
    if (how.startsWith("Reflect")) expect(outcome.value).toBeNull();
    expect((await fs.readFile(join(host.root, "entries", FILENAME))).equals(BYTES)).toBe(true);
    expect(await readIndex(root)).toEqual([meta]);
  });
});

describe("a reflection built at start-up and on a visit to Reflect", () => {
  const TYPED = "I think the quiet after the storm is my favourite part of the day.";
  const created = "2024-05-02T10:15:00.000+01:00";
  const typedMeta: EntryMeta = { ...meta, id: "e2", filename: "2024/2024-05-02_101500_cd34.md", created };

  beforeEach(async () => {
    await putFile(
      join(host.root, "entries", typedMeta.filename),
      `---\nid: e2\ncreated: ${created}\nmodified: ${created}\nsource: written\nphotos: []\n---\n\n${TYPED}\n`,
    );
    const typing: ReplayEvent[] = [
      { type: "meta", t: 0, sessionId: "s", startedAt: created, initialText: "" },
      ...[...TYPED].map((ch, i): ReplayEvent => ({ type: "insert", t: 50 * i, pos: i, text: ch })),
    ];
    await writeReplayFile(root, typedMeta, "2024-05-02T10-15-00.000+01-00.jsonl", typing);
    writer = createIndexWriter(root, [typedMeta], () => undefined);
  });

  type Path = (holder: ReflectionHolder, navigation: Navigation, isCurrent: () => boolean) => Promise<void>;
  const PATHS: Array<[string, Path, string | null]> = [
    ["start-up", (holder, navigation, isCurrent) => holder.buildOnOpening(navigation)(root, writer, isCurrent), TYPED],
    // A visit skips the reveal from then on, so the typing script would never play.
    ["a visit", (holder, navigation) => holder.goToReflect(navigation), null],
  ];
  const MEANWHILE = ["nothing", "the user moved on", "the journal was replaced"] as const;
  const CASES = PATHS.flatMap(([name, path, script]) => MEANWHILE.map((meanwhile) => [name, meanwhile, path, script] as const));

  it.each(CASES)("on %s, when %s happened meanwhile", async (_name, meanwhile, path, script) => {
    let open: { root: DirHandle; writer: IndexWriter } = { root, writer };
    const { result } = renderHook(() => {
      const holder = useHeldReflection(() => open);
      const navigation = useNavigation("ready", () => holder.held !== null);
      return { holder, navigation };
    });
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = path(result.current.holder, result.current.navigation, () => open.writer === writer);
      if (meanwhile === "the user moved on") result.current.navigation.dispatch({ type: "go", view: "timeline" });
      if (meanwhile === "the journal was replaced") {
        open = { root, writer: createIndexWriter(root, [typedMeta], () => undefined) };
      }
    });
    await act(() => done);

    const { held } = result.current.holder;
    const view = result.current.navigation.state.view;
    if (meanwhile === "the journal was replaced") {
      expect([held, view]).toEqual([null, "write"]);
      return;
    }
    expect(view).toBe(meanwhile === "nothing" ? "reflection" : "timeline");
    // Held either way: a user who moved on finds it on their next visit.
    expect(held?.reflection.standout).toEqual({ text: TYPED, date: typedMeta.created });
    expect(held?.standoutScript?.finalText ?? null).toBe(script);
  });
});
