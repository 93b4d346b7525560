// The player's top bar and its control bar. They change only with the playback settings and the
// scene, so they are memoised and take callbacks that stay the same from render to render, and
// React passes over them when the view renders for anything else.
import { memo, type ReactNode } from "react";
import { ChevronLeft, Pause, Play, RotateCcw, SkipBack, SkipForward } from "lucide-react";
import { DRAG_REGION } from "../../host/dragRegion";
import { REPLAY_SPEEDS } from "./replayPlayer";

const ICON = { size: 16, strokeWidth: 1.75 } as const;

export const ReplayTopbar = memo(function ReplayTopbar({
  created,
  dateText,
  onBack,
}: {
  created: string;
  dateText: string;
  onBack: () => void;
}) {
  return (
    <div className="replay-view__topbar" {...DRAG_REGION}>
      <button type="button" className="replay-view__back" aria-label="Back" onClick={onBack}>
        <ChevronLeft size={18} strokeWidth={1.75} />
      </button>
      <time className="replay-view__date" dateTime={created} {...DRAG_REGION}>
        {dateText}
      </time>
      <div className="replay-view__topbar-spacer" />
    </div>
  );
});

export interface ReplayBarProps {
  playing: boolean;
  playLabel: string;
  severalSessions: boolean;
  /** At the start of the first session: "Previous session" has nowhere to go. */
  atFirstStart: boolean;
  inLastSession: boolean;
  speed: number;
  skipPauses: boolean;
  playThrough: boolean;
  onPlay: () => void;
  onPreviousSession: () => void;
  onNextSession: () => void;
  onRestart: () => void;
  onSpeed: (speed: number) => void;
  onSkipPauses: () => void;
  onPlayThrough: () => void;
}

// One of the bar's icon buttons, named by its label for sight and for assistive technology alike.
function BarControl({ label, disabled, onClick, children }: { label: string; disabled?: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className="replay-view__ctrl" aria-label={label} title={label} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}

const chipClass = (active: boolean): string => (active ? "replay-view__chip replay-view__chip--active" : "replay-view__chip");

export const ReplayBar = memo(function ReplayBar(props: ReplayBarProps) {
  const { playing, playLabel, severalSessions, speed, skipPauses, playThrough } = props;
  return (
    <div className="replay-view__bar">
      {severalSessions && (
        <BarControl label="Previous session" disabled={props.atFirstStart} onClick={props.onPreviousSession}>
          <SkipBack {...ICON} />
        </BarControl>
      )}
      <BarControl label={playLabel} onClick={props.onPlay}>
        {playing ? <Pause {...ICON} /> : <Play {...ICON} />}
      </BarControl>
      {severalSessions && (
        <BarControl label="Next session" disabled={props.inLastSession} onClick={props.onNextSession}>
          <SkipForward {...ICON} />
        </BarControl>
      )}
      <BarControl label="Restart" onClick={props.onRestart}>
        <RotateCcw {...ICON} />
      </BarControl>
      <div className="replay-view__bar-sep" />
      {REPLAY_SPEEDS.map((choice) => (
        <button key={choice} type="button" className={chipClass(choice === speed)} onClick={() => props.onSpeed(choice)}>
          {`${choice}×`}
        </button>
      ))}
      <div className="replay-view__bar-sep" />
      <button type="button" className={chipClass(skipPauses)} aria-pressed={skipPauses} onClick={props.onSkipPauses}>
        Skip pauses
      </button>
      {severalSessions && (
        <button type="button" className={chipClass(playThrough)} aria-pressed={playThrough} onClick={props.onPlayThrough}>
          Play through
        </button>
      )}
    </div>
  );
});
