import { expect, it } from "vitest";
import type { EntryMeta } from "../journal/journalIndex";
import { stillUnlistedRecords } from "./adoptUnlistedEntries";

const record = (id: string, filename: string): EntryMeta => ({
  id,
  filename,
  created: "2023-02-01T09:00:00.000+00:00",
  modified: "2023-02-01T09:00:00.000+00:00",
  source: "written",
  preview: id,
  hasPhotos: false,
  highlights: [],
});

it("lists only the read records whose file the latest list does not name by then", () => {
  // Read before a rebuild ran: the rebuild gave the id-less file "a" an id of its own.
  const read = [record("fresh-a", "2023/a.md"), record("b-1", "2023/b.md")];
  const latest = [record("rebuilt-a", "2023/a.md"), record("mine", "2024/mine.md")];
  expect(stillUnlistedRecords(read)(latest).map((meta) => `${meta.id} ${meta.filename}`)).toEqual([
    "rebuilt-a 2023/a.md",
    "mine 2024/mine.md",
    "b-1 2023/b.md",
  ]);
  expect(stillUnlistedRecords(read)([]).map((meta) => meta.id)).toEqual(["fresh-a", "b-1"]);
});
