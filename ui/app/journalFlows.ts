// The phone-inbox sweep and the index rebuild as the command actions run them, each reporting
// through the root's notice in the root's own words.
import { errorText } from "../host/errorText";
import type { DirHandle } from "../host/storage";
import { rebuildJournalIndex, sweepJournalInbox, type JournalFlowPorts } from "../imports/journalFlows";
import type { IndexWriter } from "../journal/indexWriter";

type ShowNotice = (text: string, durationMs?: number) => void;

function portsOf(folder: DirHandle, writer: IndexWriter): JournalFlowPorts {
  return {
    root: folder,
    // Read afresh, in turn with the writes, so what someone else added to the file is seen.
    readLatest: () => writer.reload(),
    updateIndex: writer.update,
    reload: async () => {
      try {
        await writer.reload();
      } catch {
        // The list stays as it was.
      }
    },
  };
}

export async function sweepInboxWithNotices(folder: DirHandle, writer: IndexWriter, showNotice: ShowNotice): Promise<void> {
  showNotice("Checking the phone inbox…", 10_000);
  try {
    const result = await sweepJournalInbox(portsOf(folder, writer));
    const suffix = result.captureUnavailable ? " The capture folder couldn’t be read — is it still syncing?" : "";
    if (result.imported === 0 && result.skipped === 0 && result.deferred === 0) {
      showNotice(`The inbox is empty.${suffix}`, suffix ? 4000 : 2200);
      return;
    }
    const parts = [`${result.imported} imported`];
    if (result.skipped > 0) parts.push(`${result.skipped} already in the journal`);
    if (result.deferred > 0) parts.push(`${result.deferred} left for next time`);
    showNotice(`Inbox — ${parts.join(", ")}.${suffix}`, suffix ? 4200 : 3200);
  } catch (error) {
    showNotice(`Sweep failed: ${errorText(error, "unknown error")}`, 4000);
  }
}

export async function rebuildIndexWithNotices(folder: DirHandle, writer: IndexWriter, showNotice: ShowNotice): Promise<void> {
  showNotice("Rebuilding the index from the entry files…", 15_000);
  try {
    const result = await rebuildJournalIndex(portsOf(folder, writer), writer.current().length);
    if (!result) {
      showNotice("No entry files found — index left untouched.", 4000);
      return;
    }
    const parts = [`${result.metas.length} entries indexed`];
    if (result.adopted > 0) parts.push(`${result.adopted} outside files adopted`);
    if (result.duplicates > 0) parts.push(`${result.duplicates} duplicate copies set aside`);
    showNotice(`Done — ${parts.join(", ")}.`, 3200);
  } catch (error) {
    showNotice(`Rebuild failed, index untouched: ${errorText(error, "unknown error")}`, 4000);
  }
}
