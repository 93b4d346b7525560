// The index rebuilt from the entry files in the real program: a journal of 10,000 generated entry
// files and no meta/index.json, rebuilt through the bridge as the interface does it, once reading
// the files one after another and once as it reads them by default. The two lists of records must
// be identical, order included; the benchmark stops with an error when they are not.
// Run it with `bench/run.sh rebuild`; it prints figures and asserts nothing else.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { inPage, startNimbrel } from "../ui/driver/nimbrel";
import { entryFilename, serializeEntry, type Entry } from "../ui/journal/entryFormat";

const ENTRY_FILES = Number(process.env.NIMBREL_BENCH_ENTRIES ?? 10_000);
const ROUNDS = 2;
const TARGET_MS = 5000;
// As many reads as the interface's rebuild keeps under way (READS_AT_ONCE in journalIndex.ts).
const READS_AT_ONCE = 64;

// A journal as years of writing leave it: entries in year folders with photos in their own
// folders beside them, the odd duplicate copy (a later one, a same-time one) and timestamps that
// collide, so that order and the duplicate rule both show in the records.
function writeJournal(folder: string): void {
  const words = "morning light kettle window garden letter quiet river walk notebook coffee train rain city friend".split(" ");
  const start = Date.UTC(2019, 0, 1, 7, 0, 0);
  for (let i = 0; i < ENTRY_FILES; i++) {
    // Every 97th entry shares its minute with the one before it.
    const at = new Date(start + Math.floor(i - (i % 97 === 0 ? 1 : 0)) * 5 * 3600_000);
    const stamp = at.toISOString().replace(/\.\d{3}Z$/, "+00:00");
    const body = Array.from({ length: 40 + (i % 200) }, (_, w) => words[(i * 7 + w * 3) % words.length]).join(" ");
    const entry: Entry = {
      id: `bench-${String(i).padStart(5, "0")}`,
      created: stamp,
      modified: stamp,
      source: "desktop",
      photos: i % 50 === 0 ? [`photo_001.jpg`] : [],
      body: `# Day ${i}\n\n${body} ==${words[i % words.length]}==.\n`,
    };
    const year = String(at.getUTCFullYear());
    const name = entryFilename(at, i.toString(16).padStart(4, "0"));
    mkdirSync(join(folder, "entries", year), { recursive: true });
    writeFileSync(join(folder, "entries", year, name), serializeEntry(entry));
    if (i % 50 === 0) {
      // An entry's own folder: its Markdown notes are not entries.
      mkdirSync(join(folder, "entries", year, name.replace(/\.md$/, "")), { recursive: true });
      writeFileSync(join(folder, "entries", year, name.replace(/\.md$/, ""), "notes.md"), "not an entry");
    }
    if (i % 500 === 250) {
      const later = { ...entry, modified: stamp.replace(/^(\d{4})/, (y) => String(Number(y) + 1)), body: `${entry.body}\nA later copy.\n` };
      writeFileSync(join(folder, "entries", year, name.replace(/\.md$/, "-copy.md")), serializeEntry(later));
    }
  }
}

const REBUILD = `async (load, folder, sequential) => {
  const { rebuildIndexFromFiles } = await load("journal/journalIndex.ts");
  const { desktopHandle } = await load("host/storage.ts");
  const root = desktopHandle(folder);
  const started = performance.now();
  const result = await rebuildIndexFromFiles(root, sequential ? { readsAtOnce: 1 } : undefined);
  const elapsed = performance.now() - started;
  const records = JSON.stringify(result);
  window.__rebuilt = window.__rebuilt || {};
  const key = sequential ? "sequential" : "default";
  const same = window.__rebuilt[key] === undefined || window.__rebuilt[key] === records;
  window.__rebuilt[key] = records;
  const other = window.__rebuilt[sequential ? "default" : "sequential"];
  return {
    ms: elapsed,
    records: result.metas.length,
    scanned: result.scanned,
    duplicates: result.duplicates,
    adopted: result.adopted,
    stable: same,
    matches: other === undefined ? null : other === records,
  };
}`;

// Where a rebuild's time goes: the bridge reads alone (as many at once as the rebuild keeps under
// way, and one after another), and the records made from the texts already in memory.
const PIECES = `async (load, folder, readsAtOnce) => {
  const hostFs = await load("host/hostFs.ts");
  const { parseEntry } = await load("journal/entryFormat.ts");
  const { makeEntryMeta } = await load("journal/journalIndex.ts");
  const paths = [];
  const listedAt = performance.now();
  for (const year of await hostFs.readDir(folder + "/entries")) {
    if (!year.isDirectory || !/^\\d{4}$/.test(year.name)) continue;
    for (const file of await hostFs.readDir(folder + "/entries/" + year.name)) {
      if (file.isFile && file.name.endsWith(".md")) paths.push(year.name + "/" + file.name);
    }
  }
  const readAt = performance.now();
  const texts = new Array(paths.length);
  let next = 0;
  const reader = async () => {
    while (next < paths.length) {
      const at = next++;
      texts[at] = new TextDecoder().decode(await hostFs.readTextFile(folder + "/entries/" + paths[at]));
    }
  };
  await Promise.all(Array.from({ length: readsAtOnce }, reader));
  const madeAt = performance.now();
  for (let i = 0; i < texts.length; i++) makeEntryMeta(parseEntry(texts[i]), paths[i]);
  const doneAt = performance.now();
  return { listing: readAt - listedAt, reading: madeAt - readAt, records: doneAt - madeAt };
}`;

interface Pieces {
  listing: number;
  reading: number;
  records: number;
}

interface Rebuilt {
  ms: number;
  records: number;
  scanned: number;
  duplicates: number;
  adopted: number;
  stable: boolean;
  matches: boolean | null;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function main(): Promise<void> {
  const session = await startNimbrel({ page: "driver/harness.html" });
  try {
    const folder = join(session.home, "Journal");
    writeJournal(folder);
    const times = { sequential: [] as number[], default: [] as number[] };
    let last: Rebuilt | undefined;
    for (let round = 0; round < ROUNDS; round++) {
      for (const sequential of [true, false]) {
        const rebuilt = await inPage<Rebuilt>(session, REBUILD, folder, sequential);
        if (!rebuilt.stable) throw new Error("two rebuilds of the same files gave different records");
        if (rebuilt.matches === false) throw new Error("the default rebuild's records differ from the one-after-another rebuild's");
        times[sequential ? "sequential" : "default"].push(rebuilt.ms);
        last = rebuilt;
      }
    }
    console.log(
      `Index rebuilt from ${last!.scanned} entry files (${last!.records} records, ${last!.duplicates} duplicates, ` +
        `${last!.adopted} adopted), ${ROUNDS} rounds each; records identical, order included:`,
    );
    const pieces = await inPage<Pieces>(session, PIECES, folder, READS_AT_ONCE);
    const seconds = (value: number) => `${(value / 1000).toFixed(2)} s`;
    console.log(
      `  where it goes: listing ${seconds(pieces.listing)}, reading ${READS_AT_ONCE} at once ${seconds(pieces.reading)}, ` +
        `records from the texts ${seconds(pieces.records)}`,
    );
    const shown = (values: number[]) => `median ${(median(values) / 1000).toFixed(2)} s, min ${(Math.min(...values) / 1000).toFixed(2)} s`;
    console.log(`  as the interface rebuilds                  ${shown(times.default)}   target ${(TARGET_MS / 1000).toFixed(1)} s   ${(median(times.default) / TARGET_MS).toFixed(2)}x of it`);
    console.log(`  one file after another                     ${shown(times.sequential)}   ${(median(times.sequential) / median(times.default)).toFixed(2)}x the default`);
  } finally {
    await session.stop();
  }
}

main().then(
  () => process.exit(0),
  (error: unknown) => {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  },
);
