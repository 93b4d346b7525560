// What the Settings page hands to the import flows: its state and the callbacks that change it,
// gathered in one object so that the flows run (and are tested) without the page.
import { errorText } from "../host/errorText";
import type { DirHandle } from "../host/storage";
import type { IndexChange } from "../journal/indexWriter";
import type { EntryMeta } from "../journal/journalIndex";

/** A confirmation switch of the page: its value at the moment of the click, and its setter. */
export interface ArmedFlag {
  value: boolean;
  set: (armed: boolean) => void;
}

export interface ImportFlowContext {
  /** The journal folder. */
  root: DirHandle;
  /** The index list the page holds at the moment the flow starts. */
  index: readonly EntryMeta[];
  /** Re-reads the index (the storage context's `reloadIndex`). */
  reload: () => Promise<void>;
  /** The App root's one ordered index writer (the storage context's `updateIndex`). */
  updateIndex: (change: IndexChange) => Promise<EntryMeta[]>;
  /** Sets the page's one busy flag. */
  busy: (on: boolean) => void;
  /** Replaces the text of the status line the flow reports into. */
  status: (text: string) => void;
  /** The delete button's confirmation state; only the two delete flows use it. */
  armed?: ArmedFlag;
}

export function errorMessage(error: unknown, fallback = "Unknown error"): string {
  return errorText(error, fallback);
}

/** An index change that adds records not yet in the latest list and replaces those that are. */
export function withRecords(records: readonly EntryMeta[]): IndexChange {
  return (latest) => {
    if (records.length === 0) return latest;
    const incoming = new Map(records.map((record) => [record.id, record]));
    const next = latest.map((meta) => {
      const replacement = incoming.get(meta.id);
      if (!replacement) return meta;
      incoming.delete(meta.id);
      return replacement;
    });
    return [...next, ...incoming.values()];
  };
}
