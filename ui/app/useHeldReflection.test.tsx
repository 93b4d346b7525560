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
import { useHeldReflection, type HeldReflection } from "./useHeldReflection";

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
