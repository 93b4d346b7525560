// Reads a command's named arguments with the host's own error texts, so that code under test sees
// the same rejections from the Node host as from the real one.
import { hostError } from "../bridge";

export type ArgKind = "string" | "boolean" | "number" | "object";

function jsonTypeName(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  return typeof value === "object" ? "object" : typeof value;
}

export function commandName(command: string): string {
  const bar = command.indexOf("|");
  return bar < 0 ? command : command.slice(bar + 1);
}

export class CommandArgs {
  constructor(
    private readonly command: string,
    private readonly args: unknown,
  ) {}

  private lookup(key: string): unknown {
    if (typeof this.args !== "object" || this.args === null || Array.isArray(this.args)) {
      return undefined;
    }
    return (this.args as Record<string, unknown>)[key];
  }

  required<T>(key: string, kind: ArgKind): T {
    const value = this.lookup(key);
    const name = commandName(this.command);
    if (value === undefined || value === null) throw hostError(`command ${name} missing required key ${key}`, "invalid");
    if (jsonTypeName(value) !== kind) this.invalid(key, kind, value);
    return value as T;
  }

  // `key` names the argument as the host does: the top-level one, even for a nested member.
  invalid(key: string, kind: ArgKind, value: unknown): never {
    throw hostError(
      `invalid args \`${key}\` for command \`${commandName(this.command)}\`: [json.exception.type_error.302] type must be ${kind}, but is ${jsonTypeName(value)}`,
      "invalid",
    );
  }

  optional<T>(key: string, kind: ArgKind): T | undefined {
    const value = this.lookup(key);
    if (value === undefined || value === null) return undefined;
    return this.required<T>(key, kind);
  }
}
