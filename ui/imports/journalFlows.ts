// The phone-inbox sweep and the index rebuild, written once: the command actions and the Settings
// page run them over the open journal and each reports the outcome in its own words.
import type { DirHandle } from "../host/storage";
import type { IndexChange } from "../journal/indexWriter";
import { rebuildIndexFromFiles, type EntryMeta, type RebuildResult } from "../journal/journalIndex";
import { sweepIndexChange, sweepPhoneInbox, type InboxSweepResult } from "./inbox";

export interface JournalFlowPorts {
  root: DirHandle;
  /** The index as it stands now, read afresh in turn with the writes. */
  readLatest: () => Promise<readonly EntryMeta[]>;
  updateIndex: (change: IndexChange) => Promise<EntryMeta[]>;
  reload: () => Promise<void>;
}

/** Sweeps the inbox (and the capture folder) into the index; the list is reloaded in every case. */
export async function sweepJournalInbox(ports: JournalFlowPorts): Promise<InboxSweepResult> {
  const result = await sweepPhoneInbox(ports.root, await ports.readLatest());
  if (result.added.length > 0) await ports.updateIndex(sweepIndexChange(result));
  await ports.reload();
  return result;
}

/**
 * Remakes the index from the entry files. A folder still being synced down can look empty:
 * finding no files while the index lists some leaves the index as it is and answers null.
 */
export async function rebuildJournalIndex(ports: Omit<JournalFlowPorts, "readLatest">, listed: number): Promise<RebuildResult | null> {
  const result = await rebuildIndexFromFiles(ports.root);
  if (result.metas.length === 0 && listed > 0) return null;
  // The entry files are the truth: the rebuilt list replaces whatever the index held.
  await ports.updateIndex(() => result.metas);
  await ports.reload();
  return result;
}
