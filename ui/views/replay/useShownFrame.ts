// The frame on screen. It is painted on the player's elements as it comes (see replaySurface.ts);
// React hears of a frame only when something it renders changes with it: the session, and
// whether the scene stands at the timeline's start or end. So while the film runs, nothing is
// rendered again.
import { useCallback, useRef, useState, type MutableRefObject, type RefObject } from "react";
import { isTimelineEnd, type ReplayPosition, type ReplayTimeline } from "../../replay/replayModel";
import { segmentAtStart, type ReplayFrame } from "./replayPlayer";
import { paintReplayFrame } from "./replaySurface";

/** What the view renders of the frame on screen. */
export interface ReplayScene {
  seg: number;
  /** At the start of the first session: "Previous session" has nowhere to go. */
  atFirstStart: boolean;
  inLastSession: boolean;
  atEnd: boolean;
}

export interface ShownFrame {
  /** The elements a frame is painted on. */
  textRef: RefObject<HTMLTextAreaElement>;
  layerRef: RefObject<HTMLDivElement>;
  trackRef: RefObject<HTMLDivElement>;
  fillRef: RefObject<HTMLDivElement>;
  /** The frame on screen, read by the controls when used and by the clock when it starts. */
  frameRef: MutableRefObject<ReplayFrame | null>;
  scene: ReplayScene | null;
  /** Puts a frame on screen. */
  show: (timeline: ReplayTimeline, frame: ReplayFrame) => void;
  /** Paints the frame on screen again, on elements just mounted. */
  repaint: (timeline: ReplayTimeline) => void;
}

function sceneAt(timeline: ReplayTimeline, position: ReplayPosition): ReplayScene {
  return {
    seg: position.seg,
    atFirstStart: segmentAtStart(position),
    inLastSession: position.seg >= timeline.segments.length - 1,
    atEnd: isTimelineEnd(timeline, position),
  };
}

const sameScene = (a: ReplayScene, b: ReplayScene): boolean =>
  a.seg === b.seg && a.atFirstStart === b.atFirstStart && a.inLastSession === b.inLastSession && a.atEnd === b.atEnd;

export function useShownFrame(): ShownFrame {
  const textRef = useRef<HTMLTextAreaElement>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  const trackRef = useRef<HTMLDivElement>(null);
  const fillRef = useRef<HTMLDivElement>(null);
  const frameRef = useRef<ReplayFrame | null>(null);
  // The block texts the measuring layer holds.
  const layerBlocks = useRef<readonly string[]>([]);
  const [scene, setScene] = useState<ReplayScene | null>(null);
  const sceneRef = useRef<ReplayScene | null>(null);

  const paint = useCallback((timeline: ReplayTimeline, frame: ReplayFrame): void => {
    const surface = { text: textRef.current, layer: layerRef.current, track: trackRef.current, fill: fillRef.current };
    layerBlocks.current = paintReplayFrame(surface, layerBlocks.current, timeline, frame);
  }, []);

  const show = useCallback(
    (timeline: ReplayTimeline, frame: ReplayFrame): void => {
      frameRef.current = frame;
      paint(timeline, frame);
      const next = sceneAt(timeline, frame.position);
      if (sceneRef.current && sameScene(sceneRef.current, next)) return;
      sceneRef.current = next;
      setScene(next);
    },
    [paint],
  );

  const repaint = useCallback(
    (timeline: ReplayTimeline): void => {
      if (frameRef.current) paint(timeline, frameRef.current);
    },
    [paint],
  );

  return { textRef, layerRef, trackRef, fillRef, frameRef, scene, show, repaint };
}
