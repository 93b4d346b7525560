// The one shared context of the interface: the open journal folder, its loaded index and the way
// to reload it. The App root provides it in the ready phase; views and the editor read it.
import { createContext, useContext } from "react";
import type { DirHandle } from "../host/storage";
import type { IndexChange } from "../journal/indexWriter";
import type { EntryMeta } from "../journal/journalIndex";

export interface StorageContextValue {
  root: DirHandle;
  index: EntryMeta[];
  reloadIndex: () => Promise<void>;
  /**
   * Applies a change to the latest index list through the root's one ordered index-write line and
   * writes the file. Everything that changes the index goes through here, never `writeIndex` with
   * a list of its own.
   */
  updateIndex: (change: IndexChange) => Promise<EntryMeta[]>;
}

export const StorageContext = createContext<StorageContextValue | null>(null);

export function useStorage(): StorageContextValue {
  const value = useContext(StorageContext);
  if (!value) throw new Error("useStorage must be used within StorageContext.Provider");
  return value;
}
