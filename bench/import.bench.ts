// A Day One export of about 1 GB imported into a fresh journal, against two floors: fflate
// streaming the same file alone, and that streaming with every photo's bytes written through the
// host's file service as the import writes a photo (its folder made, a temporary file renamed
// into place), one after another. Each runs in its own process so that each peak memory figure
// is its own. The export is
// generated in a temporary folder at the start and deleted at the end.
// Run it with `bench/run.sh import`; it prints figures and asserts nothing.
//
// The import runs under Node on the interface's own code, with the Node stand-in of the host's
// file service (ui/host/testing/nodeHost.ts) and the archive opened as a file-backed Blob, the
// same kind of object a chosen file is in the page. The export holds JPEG photos only: the HEIC
// decoder and the video element exist only in the page.
import { spawnSync } from "node:child_process";
import { createWriteStream, openAsBlob, promises as fs } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { randomFillSync } from "node:crypto";
import { desktopHandle } from "../ui/host/storage";
import { installNodeHost } from "../ui/host/testing/nodeHost";
import { createIndexWriter } from "../ui/journal/indexWriter";
import { importDayOneExport } from "../ui/imports/dayOne";
import { streamAndWritePhotos, streamWithFflateAlone } from "../ui/imports/testing/streamAlone";
import { text, zipChunks, type ZipMember } from "../ui/imports/testing/zipFixture";

const TARGET_BYTES = 1024 * 1024 * 1024;
const ENTRIES = 4000;
const PHOTO_BYTES = Math.floor(TARGET_BYTES / ENTRIES);
const role = process.env.NIMBREL_IMPORT_BENCH_ROLE;
const zipPath = process.env.NIMBREL_IMPORT_BENCH_ZIP ?? "";

const hex = (n: number, width = 32) => n.toString(16).padStart(width, "0");

function* exportMembers(): Generator<ZipMember> {
  const entries = Array.from({ length: ENTRIES }, (_, i) => ({
    uuid: hex(i + 1).toUpperCase(),
    text: `Entry ${i} of the benchmark journal, a few words to carry.\n\n![](dayone-moment://P${hex(i)})`,
    creationDate: new Date(Date.UTC(2015, 0, 1) + i * 36e5 * 7).toISOString(),
    tags: ["bench"],
    photos: [{ identifier: `P${hex(i)}`, md5: `m${hex(i, 31)}`, type: "jpeg" }],
  }));
  yield { name: "Journal.json", data: text(JSON.stringify({ metadata: { version: "1.0" }, entries })), method: 8 };
  const photo = new Uint8Array(PHOTO_BYTES);
  randomFillSync(photo);
  photo.set([0xff, 0xd8, 0xff, 0xe0]);
  for (let i = 0; i < ENTRIES; i++) {
    photo.set(new TextEncoder().encode(hex(i)), 4);
    yield { name: `photos/m${hex(i, 31)}.jpeg`, data: photo, method: 0 };
  }
}

async function writeExport(path: string): Promise<void> {
  const out = createWriteStream(path);
  for (const chunk of zipChunks(exportMembers())) {
    if (!out.write(chunk)) await new Promise<void>((resolve) => out.once("drain", () => resolve()));
  }
  await new Promise<void>((resolve, reject) => out.end((error?: Error | null) => (error ? reject(error) : resolve())));
}

interface Figures {
  ms: number;
  baselineMb: number;
  peakMb: number;
  note: string;
}

function memorySampler() {
  let peak = process.memoryUsage().rss;
  const timer = setInterval(() => {
    peak = Math.max(peak, process.memoryUsage().rss);
  }, 20);
  return {
    stop: () => {
      clearInterval(timer);
      return Math.max(peak, process.resourceUsage().maxRSS * 1024, process.memoryUsage().rss);
    },
  };
}

async function streamAlone(file: Blob): Promise<string> {
  return `${await streamWithFflateAlone(file)} members streamed`;
}

async function streamAndWrite(file: Blob): Promise<string> {
  const host = await installNodeHost();
  try {
    const folder = join(host.root, "entries", "2015");
    await fs.mkdir(folder, { recursive: true });
    const forget = setInterval(() => host.calls.splice(0), 50);
    const written = await streamAndWritePhotos(file, folder, (name) => name.startsWith("photos/"));
    clearInterval(forget);
    return `${written} photos written`;
  } finally {
    await host.dispose();
  }
}

async function importOnce(file: Blob): Promise<string> {
  const host = await installNodeHost();
  try {
    const root = desktopHandle(host.root);
    const writer = createIndexWriter(root, [], () => undefined);
    // The stand-in host logs every request, written bytes included; the real host keeps nothing.
    const forget = setInterval(() => host.calls.splice(0), 50);
    let last = "";
    const phases = process.env.NIMBREL_IMPORT_BENCH_PHASES === "1";
    let phase = "";
    const t0 = performance.now();
    await importDayOneExport(
      {
        root,
        index: [],
        reload: async () => void (await writer.reload()),
        updateIndex: writer.update,
        busy: () => undefined,
        status: (t) => {
          last = t;
          const head = t.replace(/[\d/%]+.*$/, "");
          if (phases && head !== phase) {
            phase = head;
            console.error(`${((performance.now() - t0) / 1000).toFixed(2)} s  ${t}`);
          }
        },
      },
      file,
    );
    clearInterval(forget);
    return last.split("\n")[0];
  } finally {
    await host.dispose();
  }
}

async function child(): Promise<void> {
  const file = await openAsBlob(zipPath);
  const baseline = process.memoryUsage().rss;
  const sampler = memorySampler();
  const started = performance.now();
  const note =
    role === "floor" ? await streamAlone(file) : role === "floor-writes" ? await streamAndWrite(file) : await importOnce(file);
  const ms = performance.now() - started;
  const peak = sampler.stop();
  const figures: Figures = { ms, baselineMb: baseline / 2 ** 20, peakMb: peak / 2 ** 20, note };
  console.log(`FIGURES ${JSON.stringify(figures)}`);
}

function run(which: "floor" | "floor-writes" | "import"): Figures {
  const result = spawnSync("npx", ["vite-node", fileURLToPath(import.meta.url)], {
    env: { ...process.env, NIMBREL_IMPORT_BENCH_ROLE: which, NIMBREL_IMPORT_BENCH_ZIP: zipPath || process.env.ZIP },
    encoding: "utf8",
    maxBuffer: 16 * 1024 * 1024,
  });
  const line = result.stdout.split("\n").find((l) => l.startsWith("FIGURES "));
  if (!line) throw new Error(`The ${which} run printed no figures:\n${result.stdout}\n${result.stderr}`);
  return JSON.parse(line.slice(8)) as Figures;
}

async function main(): Promise<void> {
  const folder = await fs.mkdtemp(join(tmpdir(), "nimbrel-import-bench-"));
  const path = join(folder, "export.zip");
  try {
    const generated = performance.now();
    await writeExport(path);
    const size = (await fs.stat(path)).size;
    console.log(`Export: ${(size / 2 ** 20).toFixed(0)} MiB, ${ENTRIES} entries with one photo each (generated in ${((performance.now() - generated) / 1000).toFixed(1)} s)`);
    process.env.ZIP = path;
    const floor = run("floor");
    const writes = run("floor-writes");
    const imported = run("import");
    const mb = (f: Figures) => (f.peakMb - f.baselineMb).toFixed(0);
    const line = (label: string, f: Figures) =>
      console.log(`  ${label.padEnd(34)} ${(f.ms / 1000).toFixed(2)} s   peak ${f.peakMb.toFixed(0)} MB (${mb(f)} MB over its start)   ${f.note}`);
    line("fflate streaming alone", floor);
    line("streaming + writing every photo", writes);
    line("Day One import", imported);
    console.log(`  import / streaming alone          ${(imported.ms / floor.ms).toFixed(2)}x`);
    console.log(`  import / streaming + photo writes ${(imported.ms / writes.ms).toFixed(2)}x (target at most 1.5x)`);
    console.log(`  import memory over its start      ${mb(imported)} MB (target under 200 MB); peak ratio to streaming + writes ${(imported.peakMb / writes.peakMb).toFixed(2)}x`);
  } finally {
    await fs.rm(folder, { recursive: true, force: true });
  }
}

if (role === "generate") await writeExport(zipPath);
else if (role) await child();
else await main();
