// Host requests run in parallel and answer in any order, so work on one file must be queued by
// hand: a task runs only once every earlier task of its key has finished, successfully or not.
// Keys whose queue has run dry are forgotten, so the map holds only what is in flight.
export type KeyedQueue = <T>(key: string, task: () => Promise<T>) => Promise<T>;

export function keyedQueue(): KeyedQueue {
  const tails = new Map<string, Promise<unknown>>();
  return <T>(key: string, task: () => Promise<T>): Promise<T> => {
    const current = (tails.get(key) ?? Promise.resolve()).then(task);
    const settled = current.catch(() => undefined);
    tails.set(key, settled);
    void settled.then(() => {
      if (tails.get(key) === settled) tails.delete(key);
    });
    return current;
  };
}
