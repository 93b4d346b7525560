// Binds a replay recorder to one editor mount: one mount is one recording session, kept in one
// replay file that is rewritten whole at every save.
import { useEffect, useRef, type MutableRefObject } from "react";
import { newId, nowLocalIso } from "../journal/entryFormat";
import type { DirHandle } from "../host/storage";
import { useStorage } from "../context/StorageContext";
import { replayFileName, writeReplayFile, type EntryFileRef } from "../journal/replayFiles";
import { isReplayRecordingOn, ReplayRecorder, type CommitReason, type ReplayEvent } from "../journal/replayRecorder";

export interface ReplayBinding {
  enabled: boolean;
  onInput(next: string, selStart: number, selEnd: number, inputType: string): void;
  onCompositionStart(position: number, text: string): void;
  onCompositionEnd(text: string): void;
  recordPhoto(filename: string): void;
  flush(): Promise<void>;
  commit(reason: CommitReason): Promise<void>;
  resetPrevTo(text: string): void;
}

interface Session {
  root: DirHandle;
  recorder: ReplayRecorder;
  fileName: string;
  lines: ReplayEvent[];
  writes: Promise<void>;
}

export function useReplayRecorder(location: EntryFileRef, initialText: string): ReplayBinding {
  const { root } = useStorage();
  const rootRef = useRef(root);
  rootRef.current = root;
  const enabled = useRef<boolean | null>(null);
  if (enabled.current === null) enabled.current = isReplayRecordingOn();
  const locationRef = useRef(location);
  locationRef.current = location;
  // The last text the editor reported; a session started later (a new journal folder under the
  // same editor) begins from it.
  const prevText = useRef(initialText);
  const session = useRef<Session | null>(null);

  const binding = useRef<ReplayBinding | null>(null);
  if (binding.current === null) {
    const save = (current: Session): Promise<void> => {
      current.lines.push(...current.recorder.drain());
      if (current.lines.length === 0) return current.writes;
      current.writes = current.writes.then(async () => {
        try {
          await writeReplayFile(current.root, locationRef.current, current.fileName, [...current.lines]);
        } catch (error) {
          console.error("[replay] session write failed", error);
        }
      });
      return current.writes;
    };
    const live = (): Session | null => (enabled.current ? session.current : null);

    binding.current = {
      enabled: enabled.current,
      onInput(next, selStart, selEnd, inputType) {
        live()?.recorder.recordInput(prevText.current, next, selStart, selEnd, inputType);
        prevText.current = next;
      },
      onCompositionStart(position, text) {
        live()?.recorder.recordCompositionStart(position, text);
      },
      onCompositionEnd(text) {
        live()?.recorder.recordCompositionEnd(text);
        prevText.current = text;
      },
      recordPhoto(filename) {
        live()?.recorder.recordPhoto(filename);
      },
      resetPrevTo(text) {
        prevText.current = text;
      },
      async flush() {
        const current = live();
        if (!current || !current.recorder.hasContent()) return;
        // A body changed past the editor still reaches the file, so that it replays to the text
        // that was saved.
        current.recorder.syncText(prevText.current);
        await save(current);
      },
      async commit(reason) {
        const current = live();
        if (!current || current.recorder.isCommitted()) return;
        current.recorder.syncText(prevText.current);
        const nothingRecorded = !current.recorder.hasContent() && current.lines.length === 0;
        current.recorder.commit(reason);
        if (nothingRecorded) return;
        await save(current);
      },
    };
  }

  useEffect(() => {
    if (!enabled.current) return undefined;
    const startedAt = nowLocalIso();
    const current: Session = {
      root: rootRef.current,
      recorder: new ReplayRecorder(prevText.current, newId(), startedAt),
      fileName: replayFileName(startedAt),
      lines: [],
      writes: Promise.resolve(),
    };
    session.current = current;
    return () => {
      if (!current.recorder.isCommitted()) void binding.current?.commit("unmount");
      if (session.current === current) session.current = null;
    };
    // One session per mount and journal folder: a new folder under the same editor ends the
    // session in the old one.
  }, [root.dir.path]);

  return binding.current;
}

export interface BoundReplayRecorderProps {
  location: EntryFileRef;
  initialBody: string;
  bindRef: MutableRefObject<ReplayBinding | null>;
}

/** Renders nothing; keeps the binding of its own recording session in `bindRef` while mounted. */
export function BoundReplayRecorder({ location, initialBody, bindRef }: BoundReplayRecorderProps) {
  const binding = useReplayRecorder(location, initialBody);
  useEffect(() => {
    bindRef.current = binding;
    return () => {
      if (bindRef.current === binding) bindRef.current = null;
    };
  }, [binding, bindRef]);
  return null;
}
