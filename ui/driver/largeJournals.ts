// Journal folders on disk whose entries are far larger than most, for the end-to-end tests and
// the benchmark of start-up over them: each entry's file, its index record, and the replay of a
// session that typed it a key at a time where it has one.
import { mkdir, mkdtemp, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface SeededEntry {
  id: string;
  created: string;
  body: string;
  /** Whether the entry comes with the replay of a session that typed its body a key at a time. */
  typed?: boolean;
}

const pad = (n: number) => String(n).padStart(2, "0");

export function seededFilename(entry: SeededEntry): string {
  const date = new Date(entry.created);
  const day = `${date.getUTCFullYear()}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
  const time = `${pad(date.getUTCHours())}${pad(date.getUTCMinutes())}${pad(date.getUTCSeconds())}`;
  return `${date.getUTCFullYear()}/${day}_${time}_${entry.id.slice(-4)}.md`;
}

// The body typed a key at a time, 120 ms apart, as the program records a writing session.
function typedReplay(entry: SeededEntry): string {
  const lines: object[] = [{ type: "meta", t: 0, sessionId: entry.id.slice(-4), startedAt: entry.created, initialText: "" }];
  for (let i = 0; i < entry.body.length; i++) lines.push({ type: "insert", t: i * 120, pos: i, text: entry.body[i] });
  lines.push({ type: "commit", t: entry.body.length * 120 + 500, reason: "done" });
  return lines.map((line) => JSON.stringify(line)).join("\n") + "\n";
}

/** A journal folder named "Journal" in a fresh folder, holding the entries and their index. */
export async function seedJournal(name: string, entries: readonly SeededEntry[]): Promise<string> {
  const root = join(await mkdtemp(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), `nimbrel-${name}-`)), "Journal");
  const metas = [];
  for (const entry of entries) {
    const filename = seededFilename(entry);
    await mkdir(join(root, "entries", filename.slice(0, 4)), { recursive: true });
    const front = `---\nid: ${entry.id}\ncreated: ${entry.created}\nmodified: ${entry.created}\nsource: written\n---\n\n`;
    await writeFile(join(root, "entries", filename), front + entry.body);
    if (entry.typed) {
      const replays = join(root, "entries", filename.replace(/\.md$/, ""), "replays");
      await mkdir(replays, { recursive: true });
      await writeFile(join(replays, `${entry.created.replaceAll(":", "-")}.jsonl`), typedReplay(entry));
    }
    const preview = entry.body.slice(0, 80).split("\n")[0];
    metas.push({ id: entry.id, filename, created: entry.created, modified: entry.created, source: "written", preview, hasPhotos: false, highlights: [] });
  }
  await mkdir(join(root, "meta"), { recursive: true });
  await writeFile(join(root, "meta", "index.json"), JSON.stringify({ version: 2, metas }));
  return root;
}

/** Paragraphs of ordinary sentences, numbered so that no two are alike, `size` characters in all. */
export function prose(size: number, tag: string): string {
  const paragraphs: string[] = [];
  let length = 0;
  for (let n = 0; length < size; n++) {
    const paragraph = `Paragraph ${n} of the ${tag} entry goes on about the weather and the road. It keeps to plain words that fill the page.`;
    paragraphs.push(paragraph);
    length += paragraph.length + 2;
  }
  return paragraphs.join("\n\n").slice(0, size);
}

export const STANDOUT = "I think the long evenings of writing were worth every one of the hours.";

/** A journal of one ten-megabyte entry, one of a megabyte and one short day. */
export function largeEntries(): { huge: SeededEntry; middle: SeededEntry; short: SeededEntry } {
  return {
    huge: { id: "large-0000-4000-8000-00000000a1a1", created: "2024-05-01T09:00:00.000Z", body: prose(10_000_000, "huge") },
    middle: { id: "large-0000-4000-8000-00000000b1b1", created: "2024-05-02T09:00:00.000Z", body: prose(1_000_000, "middle") },
    short: { id: "large-0000-4000-8000-00000000c1c1", created: "2024-05-03T09:00:00.000Z", body: `${STANDOUT} And a short day besides.` },
  };
}

/** An entry of 40,000 characters typed a key at a time, with its replay, its standout last. */
export function typedEntry(): SeededEntry {
  const body = `${prose(40_000 - STANDOUT.length - 2, "typed")}\n\n${STANDOUT}`;
  return { id: "typed-0000-4000-8000-00000000d1d1", created: "2024-05-04T09:00:00.000Z", body, typed: true };
}
