// The Entry view's two deletions, each asked first: the entry with its folder (its photos and
// replays), and the replays alone. A failure is logged and its question stays open.
import { useState, type RefObject } from "react";
import type { ReplayBinding } from "../../editor/useReplayRecorder";
import type { DirHandle } from "../../host/storage";
import type { EntryMeta } from "../../journal/journalIndex";
import { deleteReplays } from "../../journal/replayFiles";
import type { UpdateIndex } from "../editing/entrySave";
import { deleteEntry } from "./entryFiles";
import type { EntryDocument } from "./useEntryDocument";

export type Question = "idle" | "confirm";

export interface EntryDeletionPorts {
  root: DirHandle;
  updateIndex: UpdateIndex;
  meta: () => EntryMeta;
  document: Pick<EntryDocument, "whileDeleting">;
  bindRef: RefObject<ReplayBinding | null>;
  onBack: () => void;
  onReplaysDeleted: () => void;
}

export interface EntryDeletion {
  entryQuestion: Question;
  replaysQuestion: Question;
  setEntryQuestion: (question: Question) => void;
  setReplaysQuestion: (question: Question) => void;
  confirmEntry: () => Promise<void>;
  confirmReplays: () => Promise<void>;
}

export function useEntryDeletion(ports: EntryDeletionPorts): EntryDeletion {
  const [entryQuestion, setEntryQuestion] = useState<Question>("idle");
  const [replaysQuestion, setReplaysQuestion] = useState<Question>("idle");

  const confirmEntry = async () => {
    try {
      await ports.document.whileDeleting(() => deleteEntry(ports.root, ports.updateIndex, ports.meta()));
      ports.onBack();
    } catch (error) {
      console.error("Delete failed:", error);
    }
  };

  const confirmReplays = async () => {
    try {
      // A running session rewrites its whole file at every save; stopped first, it cannot bring
      // the replays back.
      await ports.bindRef.current?.commit("unmount");
      await deleteReplays(ports.root, ports.meta());
      ports.onReplaysDeleted();
      setReplaysQuestion("idle");
    } catch (error) {
      console.error("Failed to delete replays:", error);
    }
  };

  return { entryQuestion, replaysQuestion, setEntryQuestion, setReplaysQuestion, confirmEntry, confirmReplays };
}
