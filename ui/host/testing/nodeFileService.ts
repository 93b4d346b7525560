// The host's file-system commands carried out by Node on the real disk, with the host's command
// names, arguments, answers and error texts.
import { promises as fs } from "node:fs";
import { isAbsolute, normalize } from "node:path";
import { hostError, type BridgeAnswer, type BridgeRequest, type HostErrorKind } from "../bridge";
import { errorText } from "../errorText";
import { CommandArgs } from "./commandArgs";

export type NodeCommand = (request: BridgeRequest) => Promise<BridgeAnswer>;

const SYSTEM_ERROR_TEXTS: Record<string, string> = {
  ENOENT: "No such file or directory",
  EISDIR: "Is a directory",
  ENOTDIR: "Not a directory",
  EEXIST: "File exists",
  ENOTEMPTY: "Directory not empty",
  EACCES: "Permission denied",
  EPERM: "Operation not permitted",
  EINVAL: "Invalid argument",
  EXDEV: "Invalid cross-device link",
  ENAMETOOLONG: "File name too long",
  ELOOP: "Too many levels of symbolic links",
  EBUSY: "Device or resource busy",
  ENOSPC: "No space left on device",
  EROFS: "Read-only file system",
};

// The host's kind for each system error; any other is "io".
const SYSTEM_ERROR_KINDS: Record<string, HostErrorKind> = {
  ENOENT: "not_found",
  EACCES: "permission_denied",
  EPERM: "permission_denied",
  EROFS: "permission_denied",
  EEXIST: "exists",
  ENOTDIR: "not_a_directory",
  EISDIR: "is_a_directory",
  ENOTEMPTY: "not_empty",
  EINVAL: "invalid",
  ENAMETOOLONG: "invalid",
  EFBIG: "too_large",
};

function systemErrorCode(error: unknown): string | undefined {
  return (error as NodeJS.ErrnoException | undefined)?.code;
}

function systemErrorText(error: unknown): string {
  const code = systemErrorCode(error);
  if (code && SYSTEM_ERROR_TEXTS[code]) return SYSTEM_ERROR_TEXTS[code];
  return errorText(error);
}

function systemErrorKind(error: unknown): HostErrorKind {
  const code = systemErrorCode(error);
  return (code && SYSTEM_ERROR_KINDS[code]) || "io";
}

// A system failure in the host's wording, "failed to <what>: <the C library's text for the
// error>", with the host's kind.
function systemFailure(what: string, error: unknown) {
  return hostError(`failed to ${what}: ${systemErrorText(error)}`, systemErrorKind(error));
}

// Runs one file operation and turns a system failure into the host's.
async function attempt<T>(what: string, operation: () => Promise<T>): Promise<T> {
  try {
    return await operation();
  } catch (error) {
    throw systemFailure(what, error);
  }
}

function json(value: unknown): BridgeAnswer {
  return { kind: "json", value };
}

function absolutePath(args: CommandArgs, key: string): string {
  const path = args.required<string>(key, "string");
  if (!isAbsolute(path)) throw hostError(`path must be absolute: ${path}`, "invalid");
  if (path.split("/").includes("..")) throw hostError(`path must not contain "..": ${path}`, "invalid");
  return normalize(path);
}

function recursiveOption(args: CommandArgs): boolean {
  const options = args.optional<Record<string, unknown>>("options", "object");
  const recursive = options?.recursive;
  if (recursive === undefined || recursive === null) return false;
  if (typeof recursive !== "boolean") args.invalid("options", "boolean", recursive);
  return recursive;
}

const byName = (a: { name: string }, b: { name: string }) =>
  Buffer.compare(Buffer.from(a.name), Buffer.from(b.name));

const STREAMED_ACCESS = hostError(
  "streamed file access is not supported: use read_file and write_file",
  "unsupported",
);

async function readBytes(path: string): Promise<BridgeAnswer> {
  const bytes = await attempt(`read file ${path}`, () => fs.readFile(path));
  return { kind: "bytes", bytes: new Uint8Array(bytes) };
}

async function writeBytes(request: BridgeRequest, args: CommandArgs): Promise<BridgeAnswer> {
  const path = absolutePath(args, "path");
  const bytes = request.bytes ?? new Uint8Array();
  const options = args.optional<Record<string, unknown>>("options", "object");
  const append = options?.append;
  if (append !== undefined && append !== null && typeof append !== "boolean") args.invalid("options", "boolean", append);
  await attempt(`write file ${path}`, () => fs.writeFile(path, bytes, { flag: append ? "a" : "w" }));
  return json(null);
}

export const nodeFileCommands: Record<string, NodeCommand> = {
  "plugin:fs|exists": async (request) => {
    const path = absolutePath(new CommandArgs(request.command, request.args), "path");
    try {
      await fs.stat(path);
      return json(true);
    } catch (error) {
      // Nothing there, or a plain file where a folder on the way should be; any other failure
      // leaves the answer unknown.
      const code = systemErrorCode(error);
      if (code === "ENOENT" || code === "ENOTDIR") return json(false);
      throw systemFailure(`check for ${path}`, error);
    }
  },

  "plugin:fs|mkdir": async (request) => {
    const args = new CommandArgs(request.command, request.args);
    const path = absolutePath(args, "path");
    const recursive = recursiveOption(args);
    await attempt(`create directory ${path}`, () => fs.mkdir(path, { recursive }));
    return json(null);
  },

  "plugin:fs|read_dir": async (request) => {
    const path = absolutePath(new CommandArgs(request.command, request.args), "path");
    const entries = await attempt(`read directory ${path}`, () =>
      fs.readdir(path, { withFileTypes: true }),
    );
    entries.sort(byName);
    return json(
      entries.map((entry) => ({
        name: entry.name,
        isFile: entry.isFile(),
        isDirectory: entry.isDirectory(),
        isSymlink: entry.isSymbolicLink(),
      })),
    );
  },

  "plugin:fs|read_file": async (request) =>
    readBytes(absolutePath(new CommandArgs(request.command, request.args), "path")),

  "plugin:fs|read_text_file": async (request) =>
    readBytes(absolutePath(new CommandArgs(request.command, request.args), "path")),

  "plugin:fs|write_file": async (request) =>
    writeBytes(request, new CommandArgs(request.command, request.args)),

  "plugin:fs|write_text_file": async (request) =>
    writeBytes(request, new CommandArgs(request.command, request.args)),

  "plugin:fs|rename": async (request) => {
    const args = new CommandArgs(request.command, request.args);
    const oldPath = absolutePath(args, "oldPath");
    const newPath = absolutePath(args, "newPath");
    await attempt(`rename ${oldPath} to ${newPath}`, () => fs.rename(oldPath, newPath));
    return json(null);
  },

  "plugin:fs|remove": async (request) => {
    const args = new CommandArgs(request.command, request.args);
    const path = absolutePath(args, "path");
    const recursive = recursiveOption(args);
    await attempt(`remove ${path}`, async () => {
      const info = await fs.lstat(path);
      if (!info.isDirectory()) await fs.unlink(path);
      else if (recursive) await fs.rm(path, { recursive: true });
      else await fs.rmdir(path);
    });
    return json(null);
  },

  "plugin:fs|stat": async (request) => {
    const path = absolutePath(new CommandArgs(request.command, request.args), "path");
    const info = await attempt(`get metadata of ${path}`, () => fs.stat(path));
    return json({
      isFile: info.isFile(),
      isDirectory: info.isDirectory(),
      size: info.size,
      mtime: Math.trunc(info.mtimeMs),
    });
  },

  "plugin:fs|open": async () => {
    throw STREAMED_ACCESS;
  },

  "plugin:fs|write": async () => {
    throw STREAMED_ACCESS;
  },
};
