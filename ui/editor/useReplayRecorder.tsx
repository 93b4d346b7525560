// Binds a replay recorder to one editor mount: one mount is one recording session, kept in one
// replay file that is rewritten whole at every save.
import { useEffect, useLayoutEffect, useState, type MutableRefObject } from "react";
import { newId, nowLocalIso } from "../journal/entryFormat";
import type { DirHandle } from "../host/storage";
import { useStorage } from "../context/StorageContext";
import { replayFileName, writeReplayFile, type EntryFileRef } from "../journal/replayFiles";
import { isReplayRecordingOn, ReplayRecorder, type CommitReason, type ReplayEvent } from "../journal/replayRecorder";
import { useLatest } from "../react/useLatest";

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

// One editor mount's recording: the binding the editor reports to, and the session it records
// into. Its methods read and change the mount's state only when called, never while rendering.
function createRecorderMount(enabled: boolean, initialLocation: EntryFileRef, initialText: string) {
  let location = initialLocation;
  // The last text the editor reported; a session started later (a new journal folder under the
  // same editor) begins from it.
  let prevText = initialText;
  let session: Session | null = null;

  const save = (current: Session): Promise<void> => {
    current.lines.push(...current.recorder.drain());
    if (current.lines.length === 0) return current.writes;
    current.writes = current.writes.then(async () => {
      try {
        await writeReplayFile(current.root, location, current.fileName, [...current.lines]);
      } catch (error) {
        console.error("[replay] session write failed", error);
      }
    });
    return current.writes;
  };
  const live = (): Session | null => (enabled ? session : null);

  const binding: ReplayBinding = {
    enabled,
    onInput(next, selStart, selEnd, inputType) {
      live()?.recorder.recordInput(prevText, next, selStart, selEnd, inputType);
      prevText = next;
    },
    onCompositionStart(position, text) {
      live()?.recorder.recordCompositionStart(position, text);
    },
    onCompositionEnd(text) {
      live()?.recorder.recordCompositionEnd(text);
      prevText = text;
    },
    recordPhoto(filename) {
      live()?.recorder.recordPhoto(filename);
    },
    resetPrevTo(text) {
      prevText = text;
    },
    async flush() {
      const current = live();
      if (!current || !current.recorder.hasContent()) return;
      // A body changed past the editor still reaches the file, so that it replays to the text
      // that was saved.
      current.recorder.syncText(prevText);
      await save(current);
    },
    async commit(reason) {
      const current = live();
      if (!current || current.recorder.isCommitted()) return;
      current.recorder.syncText(prevText);
      const nothingRecorded = !current.recorder.hasContent() && current.lines.length === 0;
      current.recorder.commit(reason);
      if (nothingRecorded) return;
      await save(current);
    },
  };

  return {
    binding,
    follow(next: EntryFileRef) {
      location = next;
    },
    /** Starts a session in `root`; the returned function ends it (committing what it recorded). */
    startSession(root: DirHandle): () => void {
      if (!enabled) return () => {};
      const startedAt = nowLocalIso();
      const current: Session = {
        root,
        recorder: new ReplayRecorder(prevText, newId(), startedAt),
        fileName: replayFileName(startedAt),
        lines: [],
        writes: Promise.resolve(),
      };
      session = current;
      return () => {
        if (!current.recorder.isCommitted()) void binding.commit("unmount");
        if (session === current) session = null;
      };
    },
  };
}

export function useReplayRecorder(location: EntryFileRef, initialText: string): ReplayBinding {
  const { root } = useStorage();
  const shownRoot = useLatest(root);
  // The preference is read once per mount: one mount is one session, recorded or not.
  const [mount] = useState(() => createRecorderMount(isReplayRecordingOn(), location, initialText));

  // Before the session effect below, so that a new session starts in the folder now shown.
  useLayoutEffect(() => {
    mount.follow(location);
  });

  // One session per mount and journal folder: a new folder under the same editor ends the
  // session in the old one.
  useEffect(() => mount.startSession(shownRoot()), [root.dir.path, mount, shownRoot]);

  return mount.binding;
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
