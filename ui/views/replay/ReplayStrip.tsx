// The strip under the film: the session's label and the timeline's track with a marker where each
// later session starts. While the film runs, the track's fill and value are painted by the player
// itself (replaySurface.ts); React renders the rest, which changes only with the session.
import { memo, type MouseEvent, type RefObject } from "react";
import type { ReplayTimeline } from "../../replay/replayModel";
import { timelineFraction } from "./replaySurface";

export interface ReplayStripProps {
  timeline: ReplayTimeline;
  /** Each session's label, in the timeline's order. */
  labels: readonly string[];
  seg: number;
  trackRef: RefObject<HTMLDivElement>;
  fillRef: RefObject<HTMLDivElement>;
  /** A click on the track, at a share of its width from 0 to 1. */
  onSeek: (share: number) => void;
}

export const ReplayStrip = memo(function ReplayStrip({ timeline, labels, seg, trackRef, fillRef, onSeek }: ReplayStripProps) {
  const onTrackClick = (event: MouseEvent<HTMLDivElement>): void => {
    const box = event.currentTarget.getBoundingClientRect();
    onSeek(box.width > 0 ? Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)) : 0);
  };
  return (
    <div className="replay-view__strip">
      <div className="replay-view__strip-label">{labels[seg] ?? ""}</div>
      <div
        ref={trackRef}
        className="replay-view__track"
        role="slider"
        tabIndex={0}
        aria-label="Replay timeline"
        aria-valuemin={0}
        aria-valuemax={timeline.totalMs}
        onClick={onTrackClick}
      >
        <div ref={fillRef} className="replay-view__track-fill" />
        {timeline.segments.slice(1).map((marker, i) => (
          <div
            key={marker.filename}
            className="replay-view__track-marker"
            style={{ left: timelineFraction(timeline, marker.startMs) }}
            title={labels[i + 1]}
          />
        ))}
      </div>
    </div>
  );
});
