// The three readers of outside bytes that the fuzzer drives: an entry file, the journal index and
// a ZIP archive. Each either finishes or fails with the reader's own declared error; anything
// else it throws is a fault.
import { setBridgeTransport, type BridgeRequest } from "../host/bridge";
import { desktopHandle } from "../host/storage";
import { parseEntry, serializeEntry } from "../journal/entryFormat";
import { IndexReadError, readIndex } from "../journal/journalIndex";
import { extractZipJson, importZipMedia, readZipDirectory } from "../imports/zipReader";

export const TARGET_NAMES = ["entry", "index", "zip"] as const;
export type TargetName = (typeof TARGET_NAMES)[number];

export interface Target {
  run(bytes: Uint8Array): Promise<void>;
  /** Whether a failure is one the reader declares for bad input. */
  declared(error: unknown): boolean;
}

const decoder = new TextDecoder("utf-8");

function sameJson(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

// An entry read, written and read again must read the same: a save may never change an entry.
const entryTarget: Target = {
  async run(bytes) {
    const once = parseEntry(decoder.decode(bytes));
    const again = parseEntry(serializeEntry(once));
    if (!sameJson(once, again)) {
      throw new Error(`a save changed the entry: ${JSON.stringify(once).slice(0, 400)} became ${JSON.stringify(again).slice(0, 400)}`);
    }
  },
  declared: () => false,
};

const JOURNAL = "/fuzz-journal";
const INDEX_PATH = `${JOURNAL}/meta/index.json`;

// The index file as the host would hand it over: the fuzzed bytes are its content.
function indexHost(bytes: Uint8Array) {
  return async (request: BridgeRequest) => {
    const path = (request.args as { path?: string } | undefined)?.path;
    if (request.command === "plugin:fs|read_text_file" && path === INDEX_PATH) return { kind: "bytes" as const, bytes };
    if (request.command === "plugin:fs|read_dir") return { kind: "json" as const, value: [] };
    throw `${request.command}: no such file or directory`;
  };
}

const indexTarget: Target = {
  async run(bytes) {
    const previous = setBridgeTransport(indexHost(bytes));
    try {
      const metas = await readIndex(desktopHandle(JOURNAL));
      // What every view does first with the list: walk it and look at each record's fields.
      for (const meta of metas) void [meta.id, meta.filename, meta.created, meta.preview, meta.highlights];
    } finally {
      setBridgeTransport(previous);
    }
  },
  declared: (error) => error instanceof IndexReadError,
};

// The zip reader's failures are plain errors with messages of its own, each saying what is wrong
// with the archive.
const ZIP_MESSAGES = [
  /^Not a valid zip file/,
  /^No JSON file found in the zip/,
  /^The chosen file is empty/,
  /^The zip file ends inside /,
  /^".*" in the zip is compressed with method \d+/s,
  /^".*" in the zip unpacks to more than \d+ MB/s,
  /^Decompression error: /,
];

const zipTarget: Target = {
  async run(bytes) {
    const file = new Blob([bytes as Uint8Array<ArrayBuffer>]);
    let directory: Awaited<ReturnType<typeof readZipDirectory>> = [];
    try {
      directory = await readZipDirectory(file);
    } catch (error) {
      if (!zipTarget.declared(error)) throw error;
    }
    const targets = new Map(directory.map((entry) => [entry.name.split("/").pop()!.toLowerCase(), entry.name]));
    await importZipMedia(file, targets, async () => undefined);
    await extractZipJson(file);
  },
  declared: (error) => error instanceof Error && error.constructor === Error && ZIP_MESSAGES.some((re) => re.test(error.message)),
};

export const TARGETS: Record<TargetName, Target> = { entry: entryTarget, index: indexTarget, zip: zipTarget };
