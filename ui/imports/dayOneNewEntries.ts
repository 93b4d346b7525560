// What a Day One import brings in: the export's entries with text, converted, less those the
// journal already holds, each given its file name before any media is written.
import * as hostFs from "../host/hostFs";
import { joinPath, type DirHandle } from "../host/storage";
import { freeEntryFilename, readIndex } from "../journal/journalIndex";
import {
  convertDayOneEntry,
  dayOneSuffix,
  parseDayOneExport,
  type ConvertedDayOneEntry,
  type DayOneEntry,
} from "./dayOneFormat";
import { extractZipJson } from "./zipReader";

export interface ConvertedItem {
  source: DayOneEntry;
  converted: ConvertedDayOneEntry;
}

/** An entry on its way in: its file named, the media copied for it so far and their references. */
export interface NewEntry {
  converted: ConvertedDayOneEntry;
  media: string[];
  frames: string[];
  refs: Map<string, string>;
}

/** The entries of every JSON document in the archive that hold text; a document that is no export is passed over. */
export async function readEntriesWithText(file: Blob, status: (text: string) => void): Promise<DayOneEntry[]> {
  const texts = await extractZipJson(file, status);
  const withText: DayOneEntry[] = [];
  for (const text of texts) {
    let entries: DayOneEntry[];
    try {
      entries = parseDayOneExport(text);
    } catch {
      continue;
    }
    for (const e of entries) if (typeof e.text === "string" && e.text.trim() !== "") withText.push(e);
  }
  return withText;
}

export function convertEntries(entries: readonly DayOneEntry[]): ConvertedItem[] {
  const converted: ConvertedItem[] = [];
  for (const e of entries) {
    const result = convertDayOneEntry(e);
    if (result) converted.push({ source: e, converted: result });
  }
  return converted;
}

/** The converted entries the index does not hold yet, by id, and how many it does. */
export async function freshEntries(
  root: DirHandle,
  converted: readonly ConvertedItem[],
): Promise<{ fresh: Map<string, ConvertedItem>; existing: number }> {
  const known = await readIndex(root);
  const knownIds = new Set(known.map((meta) => meta.id));
  const fresh = new Map<string, ConvertedItem>();
  let existing = 0;
  for (const item of converted) {
    // The same entry in two documents of one export is one entry.
    if (knownIds.has(item.converted.entry.id)) existing++;
    else if (!fresh.has(item.converted.entry.id)) fresh.set(item.converted.entry.id, item);
  }
  return { fresh, existing };
}

/** What the year folders hold, as "<year>/<item>", each folder listed once. */
async function yearFolderItems(entriesDir: DirHandle, years: readonly string[]): Promise<Set<string>> {
  const present = new Set<string>();
  for (const year of new Set(years)) {
    let items: hostFs.HostDirEntry[];
    try {
      items = await hostFs.readDir(joinPath(entriesDir.dir.path, year));
    } catch {
      continue;
    }
    for (const item of items) present.add(`${year}/${item.name}`);
  }
  return present;
}

// Names are settled before any media is written, since the media folder is named after the
// entry file; a name already used by another entry gets a fresh suffix.
export async function nameNewEntries(
  root: DirHandle,
  entriesDir: DirHandle,
  fresh: ReadonlyMap<string, ConvertedItem>,
): Promise<Map<string, NewEntry>> {
  const byUuid = new Map<string, NewEntry>();
  const taken = new Set<string>();
  const present = await yearFolderItems(entriesDir, [...fresh.values()].map((item) => item.converted.year));
  for (const { source, converted: c } of fresh.values()) {
    const filename = await freeEntryFilename(root, c.entry.created, { suffix: dayOneSuffix(source.uuid), taken, present });
    taken.add(filename);
    const named = { ...c, filename, year: filename.slice(0, 4) };
    byUuid.set(source.uuid, { converted: named, media: [], frames: [], refs: new Map() });
  }
  return byUuid;
}
