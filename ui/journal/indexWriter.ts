// The one list of entry records, changed in one ordered line. Every change (a save, a sweep, the
// highlight fill, an import, a delete) is a function of the latest list, applied in turn and
// written whole, and a reload takes its turn in the same line: a late read or a change computed
// from a stale copy can never move the list back and drop a record written meanwhile.
import type { DirHandle } from "../host/storage";
import { readIndex, writeIndex, type EntryMeta } from "./journalIndex";

export type IndexChange = (latest: readonly EntryMeta[]) => readonly EntryMeta[];

export interface IndexWriter {
  /** The latest list, including changes whose write is still under way. */
  current(): EntryMeta[];
  /** Applies the change to the latest list, writes the index file and resolves with the new list. */
  update(change: IndexChange): Promise<EntryMeta[]>;
  /** Reads the index file in turn with the writes and makes it the latest list. */
  reload(): Promise<EntryMeta[]>;
}

/**
 * `onChange` hears every new latest list (the App root puts it into its state). A failed write
 * keeps the changed list in memory, since the entry files it describes are already on disk, and
 * rejects; the next write carries it to the file.
 */
export function createIndexWriter(
  root: DirHandle,
  initial: readonly EntryMeta[],
  onChange: (list: EntryMeta[]) => void,
): IndexWriter {
  let latest: EntryMeta[] = [...initial];
  let tail: Promise<unknown> = Promise.resolve();

  function inTurn<T>(task: () => Promise<T>): Promise<T> {
    const run = tail.then(task);
    tail = run.catch(() => undefined);
    return run;
  }

  return {
    current: () => latest,
    update: (change) =>
      inTurn(async () => {
        const next = [...change(latest)];
        latest = next;
        onChange(next);
        await writeIndex(root, next);
        return next;
      }),
    reload: () =>
      inTurn(async () => {
        const list = await readIndex(root);
        latest = list;
        onChange(list);
        return list;
      }),
  };
}
