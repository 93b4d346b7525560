// A stand-in for the desktop host inside Vitest, so that the interface's real storage code runs
// against a real folder on disk.
//
//   const host = await installNodeHost();
//   const root = desktopHandle(host.root);   // an empty journal folder in a fresh temp folder
//   ...  // storage.ts, folders.ts, desktopChrome.ts ... now talk to this host
//   await host.dispose();                    // lets running requests finish, puts the previous
//                                            // transport back, deletes the folder
//
// What it answers:
// - the file-system commands (`plugin:fs|...`) exactly as the host does: same arguments, answers
//   and error texts, over the real disk;
// - the settings store (`plugin:store|load/get/set/delete/save`): "nimbrel.json" and friends live
//   in `host.configDir`; only an explicit save writes the file;
// - the folder dialog (`plugin:dialog|open`): answers what `answerDialog` queued, else null (as if
//   the user cancelled);
// - `plugin:event|listen`/`unlisten`, `plugin:opener|open_url`, `set_menu_hidden` and
//   `set_traffic_lights_hidden`: answered null or with an id, and recorded in `calls`.
// Every request is recorded in `host.calls`, in the order it arrived. `override(command, handler)`
// replaces one command (to make it fail, delay it or watch it); `emit(event, payload)` delivers a
// host event to the page's `listen` handlers (needs a DOM: jsdom).
import { promises as fs } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { BRIDGE_EVENT, setBridgeTransport } from "../bridge";
import type { BridgeAnswer, BridgeRequest, BridgeTransport } from "../bridge";
import { CommandArgs } from "./commandArgs";
import { nodeFileCommands } from "./nodeFileService";
import type { NodeCommand } from "./nodeFileService";
import { createNodeSettingsStore } from "./nodeSettingsStore";

export type { NodeCommand };

export interface NodeHost {
  // An empty journal folder; its parent is the fresh temp folder that dispose deletes.
  root: string;
  // Where the settings store keeps its files ("nimbrel.json").
  configDir: string;
  calls: BridgeRequest[];
  // Queues the folder dialog's next answer: a path, or null for a cancelled dialog.
  answerDialog(path: string | null): void;
  // Replaces one command's handler; null brings the host's own back.
  override(command: string, handler: NodeCommand | null): void;
  emit(event: string, payload: unknown): void;
  dispose(): Promise<void>;
}

// How long disposing waits for requests still running, and for how many quiet turns of the event
// loop in a row, since one answer often sets off the next request.
const SETTLE_LIMIT_MS = 3000;
const SETTLE_QUIET_TURNS = 5;

function json(value: unknown): BridgeAnswer {
  return { kind: "json", value };
}

async function answerHidden(request: BridgeRequest): Promise<BridgeAnswer> {
  new CommandArgs(request.command, request.args).required<boolean>("hidden", "boolean");
  return json(null);
}

export async function installNodeHost(): Promise<NodeHost> {
  const base = await fs.mkdtemp(join(tmpdir(), "nimbrel-host-"));
  const root = join(base, "journal");
  const configDir = join(base, "config");
  await fs.mkdir(root);

  const calls: BridgeRequest[] = [];
  const dialogAnswers: Array<string | null> = [];
  const overrides = new Map<string, NodeCommand>();
  let nextListenerId = 1;

  const commands: Record<string, NodeCommand> = {
    ...nodeFileCommands,
    ...createNodeSettingsStore(configDir),
    "plugin:dialog|open": async () => json(dialogAnswers.length ? dialogAnswers.shift() : null),
    "plugin:event|listen": async () => json(nextListenerId++),
    "plugin:event|unlisten": async () => json(null),
    "plugin:opener|open_url": async () => json(null),
    set_menu_hidden: answerHidden,
    set_traffic_lights_hidden: answerHidden,
  };

  let inFlight = 0;
  const transport: BridgeTransport = async (request) => {
    calls.push(request);
    const handler = overrides.get(request.command) ?? commands[request.command];
    if (!handler) throw `the Node host does not answer ${request.command}`;
    inFlight += 1;
    try {
      return await handler(request);
    } finally {
      inFlight -= 1;
    }
  };
  // What a test left running (a save on leaving, a replay session's last write) finishes against
  // this host before it goes, so that its failure is never a stray message after the test.
  const settle = async () => {
    const deadline = Date.now() + SETTLE_LIMIT_MS;
    let quietTurns = 0;
    while (quietTurns < SETTLE_QUIET_TURNS && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      quietTurns = inFlight === 0 ? quietTurns + 1 : 0;
    }
  };
  const previous = setBridgeTransport(transport);

  return {
    root,
    configDir,
    calls,
    answerDialog: (path) => void dialogAnswers.push(path),
    override: (command, handler) => {
      if (handler) overrides.set(command, handler);
      else overrides.delete(command);
    },
    emit: (event, payload) => {
      window.dispatchEvent(new CustomEvent(BRIDGE_EVENT, { detail: { event, payload } }));
    },
    dispose: async () => {
      await settle();
      setBridgeTransport(previous);
      await fs.rm(base, { recursive: true, force: true });
    },
  };
}
