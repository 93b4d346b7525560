// The Settings page's index rebuild, as a plain function over the same context the page hands its
// import flows: the journal, the index writer, the busy flag and the maintenance status line.
import type { RebuildResult } from "../../journal/journalIndex";
import { errorMessage, type ImportFlowContext } from "../../imports/flowContext";
import { rebuildJournalIndex } from "../../imports/journalFlows";

export function rebuildStatusText(result: RebuildResult): string {
  const parts = [`${result.metas.length} entries indexed`];
  if (result.adopted > 0) parts.push(`${result.adopted} outside files adopted`);
  if (result.duplicates > 0) parts.push(`${result.duplicates} duplicate copies set aside`);
  return `Done — ${parts.join(", ")}.`;
}

export const REBUILD_FOUND_NOTHING =
  "No entry files found — index left untouched. If the journal lives in iCloud Drive, let it finish downloading, then try again.";

export async function rebuildIndexNow(context: ImportFlowContext): Promise<void> {
  context.busy(true);
  context.status("Rebuilding index from the entry files…");
  try {
    const { root, updateIndex, reload } = context;
    const result = await rebuildJournalIndex({ root, updateIndex, reload }, context.index.length);
    context.status(result ? rebuildStatusText(result) : REBUILD_FOUND_NOTHING);
  } catch (error) {
    context.status("Rebuild failed, index untouched: " + errorMessage(error));
  } finally {
    context.busy(false);
  }
}
