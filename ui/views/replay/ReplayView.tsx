import { useCallback, useLayoutEffect, useMemo, useState } from "react";
import { useStorage } from "../../context/StorageContext";
import { CustomCaret } from "../../editor/CustomCaret";
import type { EntryMeta } from "../../journal/journalIndex";
import { isTimelineEnd, positionAtMs, type ReplayPosition, type ReplayTimeline } from "../../replay/replayModel";
import { useKeyClaim } from "../../react/useKeyClaim";
import { useLatest } from "../../react/useLatest";
import { rememberedPlayThrough, rememberPlayThrough } from "./playThrough";
import {
  DEFAULT_REPLAY_SPEED,
  frameAt,
  nextSessionTarget,
  playTarget,
  previousSessionTarget,
  TIMELINE_START,
  type PlaybackSettings,
} from "./replayPlayer";
import { ReplayBar, ReplayTopbar } from "./ReplayChrome";
import { formatReplayDate, sessionLabel } from "./replayLabels";
import { ReplayStrip } from "./ReplayStrip";
import { useReplayClock } from "./useReplayClock";
import { useReplayTimeline } from "./useReplayTimeline";
import { useShownFrame } from "./useShownFrame";

export { NO_LOADABLE_REPLAY_TEXT, NO_REPLAY_TEXT } from "./useReplayTimeline";

export interface ReplayViewProps {
  meta: EntryMeta;
  onBack: () => void;
  /** A time on the timeline to open at. */
  startAtMs?: number;
  /** A sentence to open at, right after it was first complete; wins over `startAtMs`. */
  targetSentence?: string;
}

function useEscapeToLeave(onBack: () => void): void {
  useKeyClaim((event) => {
    if (event.key !== "Escape") return false;
    event.preventDefault();
    onBack();
    return true;
  });
}

/**
 * The replay player: every recorded session of an entry on one timeline, played keystroke by
 * keystroke with the caret where it was, faster than life and by default without the long pauses.
 */
export function ReplayView({ meta, onBack, startAtMs, targetSentence }: ReplayViewProps) {
  const { root } = useStorage();
  const [playing, setPlaying] = useState(false);
  // Bumped whenever playback goes on from a frame the clock did not reach by itself (a seek).
  const [playRun, setPlayRun] = useState(0);
  const [speed, setSpeed] = useState<number>(DEFAULT_REPLAY_SPEED);
  const [skipPauses, setSkipPauses] = useState(true);
  const [playThrough, setPlayThrough] = useState(rememberedPlayThrough);
  // Waits are computed from the settings as they stand when each one starts.
  const settings = useLatest<PlaybackSettings>({ speed, skipPauses, playThrough });
  const { textRef, layerRef, trackRef, fillRef, frameRef, scene, show, repaint } = useShownFrame();

  const onReady = useCallback(
    (loaded: ReplayTimeline, start: ReplayPosition): void => {
      show(loaded, frameAt(loaded, start));
      setPlaying(!isTimelineEnd(loaded, start));
    },
    [show],
  );
  const onStop = useCallback((): void => setPlaying(false), []);
  const loaded = useReplayTimeline({ root, filename: meta.filename, startAtMs, targetSentence }, onReady, onStop);
  const timeline = loaded.phase === "ready" ? loaded.timeline : null;

  useReplayClock({ timeline, playing, playRun, settings, frameRef, show, onStop });
  // The stage's elements are new whenever a film comes on: the frame on screen goes onto them.
  useLayoutEffect(() => {
    if (timeline) repaint(timeline);
  }, [timeline, repaint]);
  useEscapeToLeave(onBack);

  // Each locale formatting builds a formatter of its own: once per film, not per session change.
  const labels = useMemo(
    () => timeline?.segments.map((segment) => sessionLabel(segment.kind, segment.startedAt)) ?? [],
    [timeline],
  );
  const dateText = useMemo(() => formatReplayDate(meta.created), [meta.created]);

  const seek = useCallback(
    (position: ReplayPosition, keepPlayback: boolean): void => {
      if (!timeline) return;
      show(timeline, frameAt(timeline, position));
      if (keepPlayback) setPlayRun((run) => run + 1);
      else setPlaying(false);
    },
    [timeline, show],
  );

  // The controls' actions read the scene on screen when they are used, so they stay the same while
  // the film runs and the memoised bars are not rendered again.
  const onPlay = useCallback((): void => {
    const shownFrame = frameRef.current;
    if (!timeline || !shownFrame) return;
    if (playing) {
      setPlaying(false);
      return;
    }
    const target = playTarget(timeline, shownFrame.position);
    if (target !== shownFrame.position) show(timeline, frameAt(timeline, target));
    setPlaying(true);
    setPlayRun((run) => run + 1);
  }, [timeline, playing, frameRef, show]);
  const onPreviousSession = useCallback((): void => {
    if (frameRef.current) seek(previousSessionTarget(frameRef.current.position), true);
  }, [frameRef, seek]);
  const onNextSession = useCallback((): void => {
    if (timeline && frameRef.current) seek(nextSessionTarget(timeline, frameRef.current.position), true);
  }, [timeline, frameRef, seek]);
  const onRestart = useCallback((): void => seek(TIMELINE_START, false), [seek]);
  const onSkipPauses = useCallback((): void => setSkipPauses((skip) => !skip), []);
  const onPlayThrough = useCallback((): void => {
    const next = !playThrough;
    rememberPlayThrough(next);
    setPlayThrough(next);
  }, [playThrough]);
  const onTrackSeek = useCallback(
    (share: number): void => {
      if (timeline) seek(positionAtMs(timeline, share * timeline.totalMs), false);
    },
    [timeline, seek],
  );

  const topbar = <ReplayTopbar created={meta.created} dateText={dateText} onBack={onBack} />;

  if (!timeline || !scene) {
    return (
      <div className="replay-view">
        {topbar}
        {loaded.phase === "message" && <div className="replay-view__message">{loaded.text}</div>}
      </div>
    );
  }

  const playLabel = playing ? "Pause" : scene.atEnd ? "Replay" : "Play";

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
        severalSessions={timeline.segments.length > 1}
        atFirstStart={scene.atFirstStart}
        inLastSession={scene.inLastSession}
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
      <ReplayStrip
        timeline={timeline}
        labels={labels}
        seg={scene.seg}
        trackRef={trackRef}
        fillRef={fillRef}
        onSeek={onTrackSeek}
      />
    </div>
  );
}
