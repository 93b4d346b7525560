// The film of an entry loaded for the player: every readable session on one timeline, ending on
// the saved text, and where it opens.
import { useEffect, useState } from "react";
import { errorText } from "../../host/errorText";
import type { DirHandle } from "../../host/storage";
import { listReplayFiles, readReplayFile, replayFileInfo } from "../../journal/replayFiles";
import {
  buildReplayTimeline,
  findSentencePosition,
  parseReplaySession,
  positionAtMs,
  type LoadedReplay,
  type ReplayPosition,
  type ReplayTimeline,
} from "../../replay/replayModel";
import { endingOnSavedText, TIMELINE_START } from "./replayPlayer";
import { readSavedBody } from "./savedText";

export const NO_REPLAY_TEXT = "No replay was recorded for this entry.";
export const NO_LOADABLE_REPLAY_TEXT = "No replay for this entry could be loaded.";

export type LoadedTimeline =
  | { phase: "loading" }
  | { phase: "message"; text: string }
  | { phase: "ready"; timeline: ReplayTimeline };

/** What the film is asked for: the entry and where it opens. */
export interface TimelineRequest {
  root: DirHandle;
  filename: string;
  /** A time on the timeline to open at. */
  startAtMs?: number;
  /** A sentence to open at, right after it was first complete; wins over `startAtMs`. */
  targetSentence?: string;
}

const LOADING: LoadedTimeline = { phase: "loading" };

const sameRequest = (a: TimelineRequest, b: TimelineRequest): boolean =>
  a.root === b.root && a.filename === b.filename && a.startAtMs === b.startAtMs && a.targetSentence === b.targetSentence;

async function loadTimeline(root: DirHandle, filename: string): Promise<ReplayTimeline | string> {
  const entry = { filename };
  const names = await listReplayFiles(root, entry);
  if (names.length === 0) return NO_REPLAY_TEXT;
  const loaded: LoadedReplay[] = [];
  for (const name of names) {
    try {
      const session = parseReplaySession(await readReplayFile(root, entry, name));
      if (session) loaded.push({ filename: name, startedAt: replayFileInfo(name).startedAt, session });
    } catch {
      // An unreadable file is one session fewer, not a failure of the whole film.
    }
  }
  if (loaded.length === 0) return NO_LOADABLE_REPLAY_TEXT;
  const timeline = buildReplayTimeline(loaded);
  const saved = await readSavedBody(root, filename);
  return saved === null ? timeline : endingOnSavedText(timeline, saved);
}

function startPosition(timeline: ReplayTimeline, startAtMs?: number, targetSentence?: string): ReplayPosition {
  if (targetSentence !== undefined) return findSentencePosition(timeline, targetSentence) ?? TIMELINE_START;
  if (typeof startAtMs === "number" && startAtMs > 0) return positionAtMs(timeline, startAtMs);
  return TIMELINE_START;
}

/**
 * Loads the film for the request as it stands; a result for an earlier request still reads as
 * loading. `onReady` hears where a loaded film opens, `onFailed` that there is none to play; both
 * must stay the same from render to render.
 */
export function useReplayTimeline(
  request: TimelineRequest,
  onReady: (timeline: ReplayTimeline, start: ReplayPosition) => void,
  onFailed: () => void,
): LoadedTimeline {
  const [load, setLoad] = useState<{ request: TimelineRequest; result: LoadedTimeline } | null>(null);
  const { root, filename, startAtMs, targetSentence } = request;

  useEffect(() => {
    let current = true;
    const asked = { root, filename, startAtMs, targetSentence };
    const fail = (text: string): void => {
      setLoad({ request: asked, result: { phase: "message", text } });
      onFailed();
    };
    loadTimeline(root, filename).then(
      (result) => {
        if (!current) return;
        if (typeof result === "string") return fail(result);
        setLoad({ request: asked, result: { phase: "ready", timeline: result } });
        onReady(result, startPosition(result, startAtMs, targetSentence));
      },
      (error: unknown) => {
        if (current) fail(errorText(error, "unknown error"));
      },
    );
    return () => {
      current = false;
    };
  }, [root, filename, startAtMs, targetSentence, onReady, onFailed]);

  return load && sameRequest(load.request, request) ? load.result : LOADING;
}
