// The one ordered queue per journal folder through which every change to the engagement store is
// read, applied and written.
import type { DirHandle } from "../host/storage";
import { readEngagementFile, saveEngagementStore, setAsideDamagedFile } from "./engagementFile";
import type { EngagementStore } from "./engagementRecords";

interface EngagementQueue {
  chain: Promise<unknown>;
  file: EngagementStore | null;
  damaged: boolean;
  pending: number;
}

// Keyed by the folder's path, so that every handle of one journal folder joins one queue and no
// pending step of one overwrites another's change. A queue is forgotten once it has run dry: the
// next change reads the file afresh and sees what a sync or another device wrote meanwhile.
const queues = new Map<string, EngagementQueue>();

function queueKey(root: DirHandle): string {
  const path = root.dir.path;
  const trimmed = path.replace(/[/\\]+$/, "");
  return trimmed === "" ? path : trimmed;
}

async function runStep(
  root: DirHandle,
  queue: EngagementQueue,
  change: (store: EngagementStore) => EngagementStore,
): Promise<EngagementStore> {
  if (!queue.file) {
    const read = await readEngagementFile(root);
    // Writing now would replace records that may read again in a moment; the change is refused
    // and the next one tries the file again.
    if (read.status === "unreadable") throw new Error("reflect/engagement.json could not be read");
    queue.file = read.store;
    queue.damaged = read.status === "damaged";
  }
  const current = queue.file;
  const next = change(current);
  if (next === current) return current;
  if (queue.damaged) {
    await setAsideDamagedFile(root);
    queue.damaged = false;
  }
  await saveEngagementStore(root, next);
  // Only a written change is kept: after a failed write the store holds what the file holds and
  // what the view shows, so the next toggle acts from what the user sees.
  queue.file = next;
  return next;
}

export function updateEngagementStore(
  root: DirHandle,
  change: (store: EngagementStore) => EngagementStore,
): Promise<EngagementStore> {
  const key = queueKey(root);
  let queue = queues.get(key);
  if (!queue) {
    queue = { chain: Promise.resolve(), file: null, damaged: false, pending: 0 };
    queues.set(key, queue);
  }
  const owner = queue;
  owner.pending++;
  const step = owner.chain.then(() => runStep(root, owner, change));
  const settle = () => {
    owner.pending--;
    if (owner.pending === 0 && queues.get(key) === owner) queues.delete(key);
  };
  owner.chain = step.then(settle, settle);
  return step;
}
