// The Entry view's two deletions, each asked first: the entry with its folder (its photos and
// replays), and the replays alone. A failure is logged, said in the question, and the question
// stays open so that the user may try again or cancel.
import { useState, type RefObject } from "react";
import type { ReplayBinding } from "../../editor/useReplayRecorder";
import { errorText } from "../../host/errorText";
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
  // Why the last confirmed deletion did not happen, while its question is still open.
  failure: string | null;
  setEntryQuestion: (question: Question) => void;
  setReplaysQuestion: (question: Question) => void;
  confirmEntry: () => Promise<void>;
  confirmReplays: () => Promise<void>;
}

export function useEntryDeletion(ports: EntryDeletionPorts): EntryDeletion {
  const [entryQuestion, setEntryQuestion] = useState<Question>("idle");
  const [replaysQuestion, setReplaysQuestion] = useState<Question>("idle");
  const [failure, setFailure] = useState<string | null>(null);
  const askEntry = (question: Question) => {
    setFailure(null);
    setEntryQuestion(question);
  };
  const askReplays = (question: Question) => {
    setFailure(null);
    setReplaysQuestion(question);
  };

  const confirmEntry = async () => {
    setFailure(null);
    try {
      await ports.document.whileDeleting(() => deleteEntry(ports.root, ports.updateIndex, ports.meta()));
      ports.onBack();
    } catch (error) {
      console.error("Delete failed:", error);
      setFailure(`Could not delete the entry: ${errorText(error)}`);
    }
  };

  const confirmReplays = async () => {
    try {
      // A running session rewrites its whole file at every save; stopped first, it cannot bring
      // the replays back.
      await ports.bindRef.current?.commit("unmount");
      await deleteReplays(ports.root, ports.meta());
      ports.onReplaysDeleted();
      askReplays("idle");
    } catch (error) {
      console.error("Failed to delete replays:", error);
      setFailure(`Could not delete the replays: ${errorText(error)}`);
    }
  };

  return {
    entryQuestion,
    replaysQuestion,
    failure,
    setEntryQuestion: askEntry,
    setReplaysQuestion: askReplays,
    confirmEntry,
    confirmReplays,
  };
}
