// The Reflect view's side of the engagement store: a copy of the store for rendering and the
// operations that queue changes. The copy only ever takes what a step wrote, so what the view
// shows is what the queue holds.
import { useEffect, useMemo, useRef, useState } from "react";
import type { DirHandle } from "../host/storage";
import { updateEngagementStore } from "./engagementQueue";
import {
  applyMarkOpened,
  applyRecordShown,
  applySetDisliked,
  emptyEngagementStore,
  getSentenceRecord,
  type EngagementStore,
  type SentenceEngagement,
} from "./engagementRecords";

export function nowUtcIso(): string {
  return new Date().toISOString();
}

export interface EngagementApi {
  get(sentence: string): SentenceEngagement | undefined;
  toggleDislike(sentence: string): void;
  markOpened(sentences: readonly string[]): void;
  recordShown(sentences: readonly string[], isResurfacing?: (sentence: string) => boolean): void;
}

interface StoreCopy {
  root: DirHandle | null;
  store: EngagementStore;
}

const EMPTY_COPY: StoreCopy = { root: null, store: emptyEngagementStore() };

export function useEngagement(root: DirHandle | null): EngagementApi {
  // The copy is tagged with the root it was read for, so a view given another folder shows an
  // empty store until that folder's file has been read, never the last folder's records.
  const [copy, setCopy] = useState<StoreCopy>(EMPTY_COPY);
  // Answers for a root the view no longer shows, or after it has gone, are dropped.
  const currentRoot = useRef<DirHandle | null>(null);

  useEffect(() => {
    currentRoot.current = root;
    if (root) {
      updateEngagementStore(root, (current) => current).then(
        (loaded) => {
          if (currentRoot.current === root) setCopy({ root, store: loaded });
        },
        () => undefined,
      );
    }
    return () => {
      if (currentRoot.current === root) currentRoot.current = null;
    };
  }, [root]);

  const store = copy.root === root ? copy.store : EMPTY_COPY.store;

  return useMemo((): EngagementApi => {
    const queue = (change: (current: EngagementStore) => EngagementStore) => {
      if (!root) return;
      updateEngagementStore(root, change).then(
        (next) => {
          if (currentRoot.current === root) setCopy({ root, store: next });
        },
        // A failed write is invisible: the queue kept the store as it was, and so does the copy.
        () => undefined,
      );
    };
    return {
      get: (sentence) => getSentenceRecord(store, sentence),
      toggleDislike: (sentence) =>
        queue((current) =>
          applySetDisliked(current, sentence, getSentenceRecord(current, sentence)?.disliked !== true, nowUtcIso()),
        ),
      markOpened: (sentences) => queue((current) => applyMarkOpened(current, sentences, nowUtcIso())),
      recordShown: (sentences, isResurfacing) =>
        queue((current) => applyRecordShown(current, sentences, nowUtcIso(), isResurfacing)),
    };
  }, [root, store]);
}
