import { COMMANDS, commandMatches, isCommandAvailable, type Command, type CommandContext } from "./commands";

export interface PaletteRow {
  cmd: Command;
  /** The command has no availability test or its test holds for the palette's context. */
  enabled: boolean;
}

export interface PaletteGroup {
  label?: "Recent" | "Commands";
  items: PaletteRow[];
}

// One fixed locale, so that the palette's order is the same on every machine whatever language
// the process runs in.
const titleCollator = new Intl.Collator("en", { sensitivity: "variant" });

export function compareTitles(a: string, b: string): number {
  return titleCollator.compare(a, b);
}

/**
 * The palette's groups for a query: with a query, one unlabelled group of the matching commands;
 * without, the recent commands (those the catalogue still knows, in recent order) and then every
 * command, or just every command when nothing recent is known. Rows are sorted by title.
 */
export function buildPaletteGroups(ctx: CommandContext, query: string, recentIds: readonly string[]): PaletteGroup[] {
  const rows: PaletteRow[] = COMMANDS.map((cmd) => ({ cmd, enabled: isCommandAvailable(cmd, ctx) })).sort((a, b) =>
    compareTitles(a.cmd.title, b.cmd.title),
  );
  const trimmed = query.trim();
  if (trimmed) return [{ items: rows.filter((row) => commandMatches(row.cmd, trimmed)) }];
  const recent = recentIds.flatMap((id) => rows.find((row) => row.cmd.id === id) ?? []);
  if (recent.length === 0) return [{ items: rows }];
  return [
    { label: "Recent", items: recent },
    { label: "Commands", items: rows },
  ];
}

/** The selected row of the flat list: the chosen one (kept within the list), else the first enabled. */
export function selectedRowIndex(flat: readonly PaletteRow[], chosen: number | "auto"): number {
  if (flat.length === 0) return -1;
  if (chosen === "auto") {
    const firstEnabled = flat.findIndex((row) => row.enabled);
    return firstEnabled === -1 ? 0 : firstEnabled;
  }
  return Math.min(Math.max(chosen, 0), flat.length - 1);
}
