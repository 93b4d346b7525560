// The Node file commands must answer exactly as the host's file service does: both run the one
// table of cases kept beside the host's tests.
import { promises as fs } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterEach, beforeEach, expect, it } from "vitest";
import type { BridgeAnswer } from "../bridge";
import { nodeFileCommands } from "./nodeFileService";

interface SetupStep {
  op: "mkdir" | "file" | "mtime" | "symlink";
  path: string;
  text?: string;
  base64?: string;
  ms?: number;
  target?: string;
}

interface FileServiceCase {
  name: string;
  setup?: SetupStep[];
  command: string;
  args?: unknown;
  bytes?: string;
  expect: { json?: unknown; jsonMatch?: Record<string, unknown>; bytes?: string; error?: string; kind?: string };
  after?: Array<{ path: string; is: "file" | "dir" | "missing"; text?: string; base64?: string }>;
}

const TABLE = resolve(__dirname, "../../../tests/fixtures/fs-service-cases.json");
const { cases } = JSON.parse(await fs.readFile(TABLE, "utf8")) as { cases: FileServiceCase[] };

let root: string;
beforeEach(async () => {
  root = await fs.mkdtemp(join(tmpdir(), "nimbrel-fs-cases-"));
});
afterEach(async () => {
  await fs.rm(root, { recursive: true, force: true });
});

function withRoot<T>(value: T): T {
  return JSON.parse(JSON.stringify(value).split("$ROOT").join(root)) as T;
}

async function runSetup(step: SetupStep) {
  switch (step.op) {
    case "mkdir":
      return fs.mkdir(step.path, { recursive: true });
    case "file":
      return fs.writeFile(
        step.path,
        step.base64 !== undefined ? Buffer.from(step.base64, "base64") : (step.text ?? ""),
      );
    case "mtime": {
      // Node sets times as floating-point seconds; half a millisecond more keeps the stored
      // nanoseconds from falling just below the intended millisecond.
      const seconds = (step.ms! + 0.5) / 1000;
      return fs.utimes(step.path, seconds, seconds);
    }
    case "symlink":
      return fs.symlink(step.target!, step.path);
  }
}

async function kindOf(path: string): Promise<"file" | "dir" | "missing"> {
  try {
    const info = await fs.lstat(path);
    return info.isDirectory() ? "dir" : "file";
  } catch {
    return "missing";
  }
}

it.each(cases.map((tableCase) => [tableCase.name, tableCase] as const))(
  "%s",
  async (_name, rawCase) => {
    const tableCase = withRoot(rawCase);
    for (const step of tableCase.setup ?? []) await runSetup(step);

    const handler = nodeFileCommands[tableCase.command];
    expect(handler, `no Node command ${tableCase.command}`).toBeDefined();
    let answer: BridgeAnswer | undefined;
    let failure: unknown;
    const bytes = tableCase.bytes === undefined ? undefined : Buffer.from(tableCase.bytes, "base64");
    try {
      answer = await handler({
        command: tableCase.command,
        args: tableCase.args ?? {},
        bytes: bytes && new Uint8Array(bytes),
      });
    } catch (error) {
      failure = error;
    }

    const expected = tableCase.expect;
    if (expected.error !== undefined) {
      expect(failure).toEqual({ message: expected.error, kind: expected.kind });
    } else {
      expect(failure).toBeUndefined();
      if ("bytes" in expected) {
        expect(answer?.kind).toBe("bytes");
        const bytes = answer?.kind === "bytes" ? answer.bytes : new Uint8Array();
        expect(Buffer.from(bytes).toString("base64")).toBe(expected.bytes);
      } else if (expected.jsonMatch) {
        expect(answer).toMatchObject({ kind: "json", value: expected.jsonMatch });
      } else {
        expect(answer).toEqual({ kind: "json", value: expected.json });
      }
    }

    for (const check of tableCase.after ?? []) {
      expect(await kindOf(check.path), check.path).toBe(check.is);
      if (check.text !== undefined) expect(await fs.readFile(check.path, "utf8")).toBe(check.text);
      if (check.base64 !== undefined) {
        expect((await fs.readFile(check.path)).toString("base64")).toBe(check.base64);
      }
    }
  },
);
