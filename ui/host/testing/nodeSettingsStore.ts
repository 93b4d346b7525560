// The host's settings store as a small fake over real files in a folder: load (one store per
// file, shared by every load), get, set, delete and save, written in the host's format (two-space
// indent, no final line feed). Automatic saving is accepted but not run: tests that care about
// the file call save, as the interface's folder functions do.
import { promises as fs } from "node:fs";
import { join } from "node:path";
import type { BridgeAnswer } from "../bridge";
import { CommandArgs } from "./commandArgs";
import type { NodeCommand } from "./nodeFileService";

interface OpenStore {
  file: string;
  values: Map<string, unknown>;
}

function json(value: unknown): BridgeAnswer {
  return { kind: "json", value };
}

async function readStoreFile(file: string): Promise<Map<string, unknown>> {
  try {
    const parsed: unknown = JSON.parse(await fs.readFile(file, "utf8"));
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) {
      return new Map(Object.entries(parsed as Record<string, unknown>));
    }
  } catch {
    // A missing or damaged file loads as an empty store, as the host does.
  }
  return new Map();
}

export function createNodeSettingsStore(folder: string): Record<string, NodeCommand> {
  const stores = new Map<number, OpenStore>();
  const byFile = new Map<string, number>();
  let nextId = 1;

  function storeOf(args: CommandArgs): OpenStore {
    const rid = args.required<number>("rid", "number");
    const store = stores.get(rid);
    if (!store) throw "resource id " + rid + " is invalid";
    return store;
  }

  return {
    "plugin:store|load": async (request) => {
      const args = new CommandArgs(request.command, request.args);
      const file = join(folder, args.required<string>("path", "string"));
      const open = byFile.get(file);
      if (open !== undefined) return json(open);
      const rid = nextId++;
      stores.set(rid, { file, values: await readStoreFile(file) });
      byFile.set(file, rid);
      return json(rid);
    },

    "plugin:store|get": async (request) => {
      const args = new CommandArgs(request.command, request.args);
      const store = storeOf(args);
      const key = args.required<string>("key", "string");
      return json(store.values.has(key) ? [store.values.get(key), true] : [null, false]);
    },

    "plugin:store|set": async (request) => {
      const args = new CommandArgs(request.command, request.args);
      const store = storeOf(args);
      const key = args.required<string>("key", "string");
      const value = (request.args as Record<string, unknown>).value;
      store.values.set(key, value === undefined ? null : value);
      return json(null);
    },

    "plugin:store|delete": async (request) => {
      const args = new CommandArgs(request.command, request.args);
      const store = storeOf(args);
      return json(store.values.delete(args.required<string>("key", "string")));
    },

    "plugin:store|save": async (request) => {
      const store = storeOf(new CommandArgs(request.command, request.args));
      await fs.mkdir(folder, { recursive: true });
      const text =
        store.values.size === 0 ? "{}" : JSON.stringify(Object.fromEntries(store.values), null, 2);
      await fs.writeFile(store.file, text);
      return json(null);
    },
  };
}
