import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { useStorage } from "../../context/StorageContext";
import { scrollCaretIntoBand } from "../../editor/caretGeometry";
import { CustomCaret } from "../../editor/CustomCaret";
import { editorCaretCoords } from "../../editor/layerCaretCoords";
import type { DirHandle } from "../../host/storage";
import type { EntryMeta } from "../../journal/journalIndex";
import { listReplayFiles, readReplayFile, replayFileInfo } from "../../journal/replayFiles";
import {
  buildReplayTimeline,
  findSentencePosition,
  isTimelineEnd,
  parseReplaySession,
  positionAtMs,
  positionMs,
  type LoadedReplay,
  type ReplayPosition,
  type ReplayTimeline,
} from "../../replay/replayModel";
import { rememberedPlayThrough, rememberPlayThrough } from "./playThrough";
import {
  DEFAULT_REPLAY_SPEED,
  endingOnSavedText,
  frameAt,
  nextSessionTarget,
  playTarget,
  previousSessionTarget,
  REPLAY_CARET_MARGIN_PX,
  runDue,
  segmentAtStart,
  startClock,
  TIMELINE_START,
  type PlaybackSettings,
  type ReplayFrame,
} from "./replayPlayer";
import { patchMeasureLayer } from "./measureLayer";
import { ReplayBar, ReplayTopbar } from "./ReplayChrome";
import { formatReplayDate, sessionLabel } from "./replayLabels";
import { readSavedBody } from "./savedText";

export interface ReplayViewProps {
  meta: EntryMeta;
  onBack: () => void;
  /** A time on the timeline to open at. */
  startAtMs?: number;
  /** A sentence to open at, right after it was first complete; wins over `startAtMs`. */
  targetSentence?: string;
}

type Loaded =
  | { phase: "loading" }
  | { phase: "message"; text: string }
  | { phase: "ready"; timeline: ReplayTimeline };

// What a load was for: a result for other properties than the current ones is still loading.
interface LoadRequest {
  root: DirHandle;
  filename: string;
  startAtMs?: number;
  targetSentence?: string;
}

const LOADING: Loaded = { phase: "loading" };

const sameRequest = (a: LoadRequest, b: LoadRequest): boolean =>
  a.root === b.root && a.filename === b.filename && a.startAtMs === b.startAtMs && a.targetSentence === b.targetSentence;

export const NO_REPLAY_TEXT = "No replay was recorded for this entry.";
export const NO_LOADABLE_REPLAY_TEXT = "No replay for this entry could be loaded.";

async function loadTimeline(
  root: DirHandle,
  filename: string,
): Promise<ReplayTimeline | string> {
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

function errorText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  return typeof error === "string" && error !== "" ? error : "unknown error";
}

/**
 * The replay player: every recorded session of an entry on one timeline, played keystroke by
 * keystroke with the caret where it was, faster than life and by default without the long pauses.
 */
export function ReplayView({ meta, onBack, startAtMs, targetSentence }: ReplayViewProps) {
  const { root } = useStorage();
  const filename = meta.filename;
  const [load, setLoad] = useState<{ request: LoadRequest; result: Loaded } | null>(null);
  const [frame, setFrame] = useState<ReplayFrame | null>(null);
  const [playing, setPlaying] = useState(false);
  // Bumped whenever playback goes on from a frame the clock did not reach by itself (a seek).
  const [playRun, setPlayRun] = useState(0);
  const [speed, setSpeed] = useState<number>(DEFAULT_REPLAY_SPEED);
  const [skipPauses, setSkipPauses] = useState(true);
  const [playThrough, setPlayThrough] = useState(rememberedPlayThrough);

  const textRef = useRef<HTMLTextAreaElement>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  // The block texts the measuring layer holds.
  const layerBlocks = useRef<readonly string[]>([]);
  const frameRef = useRef<ReplayFrame | null>(null);
  const settings = useRef<PlaybackSettings>({ speed, skipPauses, playThrough });
  const scrollRequest = useRef(0);

  const show = useCallback((next: ReplayFrame | null): void => {
    frameRef.current = next;
    setFrame(next);
  }, []);

  const request: LoadRequest = { root, filename, startAtMs, targetSentence };
  const loaded = load && sameRequest(load.request, request) ? load.result : LOADING;

  useEffect(() => {
    let current = true;
    const request = { root, filename, startAtMs, targetSentence };
    loadTimeline(root, filename).then(
      (result) => {
        if (!current) return;
        if (typeof result === "string") {
          setLoad({ request, result: { phase: "message", text: result } });
          setPlaying(false);
          return;
        }
        const position = startPosition(result, startAtMs, targetSentence);
        setLoad({ request, result: { phase: "ready", timeline: result } });
        show(frameAt(result, position));
        setPlaying(!isTimelineEnd(result, position));
      },
      (error: unknown) => {
        if (!current) return;
        setLoad({ request, result: { phase: "message", text: errorText(error) } });
        setPlaying(false);
      },
    );
    return () => {
      current = false;
    };
  }, [root, filename, startAtMs, targetSentence, show]);

  // Waits are computed from the settings as they stand when each one starts.
  useEffect(() => {
    settings.current = { speed, skipPauses, playThrough };
  }, [speed, skipPauses, playThrough]);

  const timeline = loaded.phase === "ready" ? loaded.timeline : null;
  // Playback renders on every animation frame; the labels only change with the timeline, and each
  // locale formatting builds a formatter of its own.
  const labels = useMemo(
    () => timeline?.segments.map((segment) => sessionLabel(segment.kind, segment.startedAt)) ?? [],
    [timeline],
  );
  const dateText = useMemo(() => formatReplayDate(meta.created), [meta.created]);

  // The clock: one pending wait at a time; each wake takes every step that is due. What it reached
  // is painted once per animation frame, however many keystrokes a frame covers at 16x.
  useEffect(() => {
    const start = frameRef.current;
    if (!playing || !timeline || !start) return;
    let clock = startClock(timeline, start, performance.now(), settings.current);
    let timer: ReturnType<typeof setTimeout> | undefined;
    let paint = 0;
    const paintNow = (): void => {
      paint = 0;
      if (clock.frame !== frameRef.current) show(clock.frame);
    };
    const sleep = (): void => {
      if (clock.dueAt === null) {
        cancelAnimationFrame(paint);
        paintNow();
        setPlaying(false);
        return;
      }
      timer = setTimeout(wake, Math.max(0, clock.dueAt - performance.now()));
    };
    const wake = (): void => {
      clock = runDue(timeline, clock, performance.now(), () => settings.current);
      if (!paint && clock.frame !== frameRef.current) paint = requestAnimationFrame(paintNow);
      sleep();
    };
    sleep();
    return () => {
      clearTimeout(timer);
      cancelAnimationFrame(paint);
    };
  }, [playing, timeline, playRun, show]);

  // The text is set on the field itself: as a controlled value React would also write the whole
  // text into the field's default value on every frame. The caret is where the writer's was, and
  // stays clear of the bottom edge.
  const shown = frame?.state;
  useLayoutEffect(() => {
    const textarea = textRef.current;
    const layer = layerRef.current;
    if (!textarea || !shown) return;
    if (textarea.value !== shown.text) textarea.value = shown.text;
    if (layer) layerBlocks.current = patchMeasureLayer(layer, textarea, layerBlocks.current, shown.text);
    textarea.setSelectionRange(shown.caret, shown.caret);
    if (scrollRequest.current) return;
    scrollRequest.current = requestAnimationFrame(() => {
      scrollRequest.current = 0;
      const field = textRef.current;
      if (!field) return;
      const caret = editorCaretCoords(field, layerRef.current, field.selectionStart);
      scrollCaretIntoBand(field, caret, null, REPLAY_CARET_MARGIN_PX);
    });
  }, [shown]);
  useEffect(() => () => cancelAnimationFrame(scrollRequest.current), []);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent): void => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      onBack();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [onBack]);

  const seek = useCallback(
    (position: ReplayPosition, keepPlayback: boolean): void => {
      if (!timeline) return;
      show(frameAt(timeline, position));
      if (keepPlayback) setPlayRun((run) => run + 1);
      else setPlaying(false);
    },
    [timeline, show],
  );

  // The controls' actions read the scene on screen when they are used, so they stay the same while
  // the film runs and the memoised bar is not rendered again every frame.
  const onPlay = useCallback((): void => {
    const shownFrame = frameRef.current;
    if (!timeline || !shownFrame) return;
    if (playing) {
      setPlaying(false);
      return;
    }
    const target = playTarget(timeline, shownFrame.position);
    if (target !== shownFrame.position) show(frameAt(timeline, target));
    setPlaying(true);
    setPlayRun((run) => run + 1);
  }, [timeline, playing, show]);
  const onPreviousSession = useCallback((): void => {
    if (frameRef.current) seek(previousSessionTarget(frameRef.current.position), true);
  }, [seek]);
  const onNextSession = useCallback((): void => {
    if (timeline && frameRef.current) seek(nextSessionTarget(timeline, frameRef.current.position), true);
  }, [timeline, seek]);
  const onRestart = useCallback((): void => seek(TIMELINE_START, false), [seek]);
  const onSkipPauses = useCallback((): void => setSkipPauses((skip) => !skip), []);
  const onPlayThrough = useCallback((): void => {
    const next = !playThrough;
    rememberPlayThrough(next);
    setPlayThrough(next);
  }, [playThrough]);

  const topbar = <ReplayTopbar created={meta.created} dateText={dateText} onBack={onBack} />;

  if (loaded.phase !== "ready" || !timeline || !frame) {
    return (
      <div className="replay-view">
        {topbar}
        {loaded.phase === "message" && <div className="replay-view__message">{loaded.text}</div>}
      </div>
    );
  }

  const { position } = frame;
  const segments = timeline.segments;
  const severalSessions = segments.length > 1;
  const atEnd = isTimelineEnd(timeline, position);
  const atMs = positionMs(timeline, position);
  const fraction = (ms: number): string => `${timeline.totalMs > 0 ? (ms / timeline.totalMs) * 100 : 0}%`;

  const onTrackClick = (event: MouseEvent<HTMLDivElement>): void => {
    const box = event.currentTarget.getBoundingClientRect();
    const at = box.width > 0 ? Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)) : 0;
    seek(positionAtMs(timeline, at * timeline.totalMs), false);
  };

  const playLabel = playing ? "Pause" : atEnd ? "Replay" : "Play";

  return (
    <div className="replay-view">
      {topbar}
      <div className="replay-view__stage">
        <div className="replay-view__page">
          <CustomCaret taRef={textRef} requireFocus={false} renderRef={layerRef} />
          <textarea
            ref={textRef}
            className="replay-view__text scroll-hidden"
            readOnly
            spellCheck={false}
            aria-label="Entry text being replayed"
          />
          <div ref={layerRef} />
        </div>
      </div>
      <ReplayBar
        playing={playing}
        playLabel={playLabel}
        severalSessions={severalSessions}
        atFirstStart={segmentAtStart(position)}
        inLastSession={position.seg >= segments.length - 1}
        speed={speed}
        skipPauses={skipPauses}
        playThrough={playThrough}
        onPlay={onPlay}
        onPreviousSession={onPreviousSession}
        onNextSession={onNextSession}
        onRestart={onRestart}
        onSpeed={setSpeed}
        onSkipPauses={onSkipPauses}
        onPlayThrough={onPlayThrough}
      />
      <div className="replay-view__strip">
        <div className="replay-view__strip-label">{labels[position.seg] ?? ""}</div>
        <div
          className="replay-view__track"
          role="slider"
          tabIndex={0}
          aria-label="Replay timeline"
          aria-valuemin={0}
          aria-valuemax={timeline.totalMs}
          aria-valuenow={Math.round(atMs)}
          onClick={onTrackClick}
        >
          <div className="replay-view__track-fill" style={{ width: fraction(atMs) }} />
          {segments.slice(1).map((marker, i) => (
            <div
              key={marker.filename}
              className="replay-view__track-marker"
              style={{ left: fraction(marker.startMs) }}
              title={labels[i + 1]}
            />
          ))}
        </div>
      </div>
    </div>
  );
}
