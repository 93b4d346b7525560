import type { MouseEvent, ReactNode } from "react";
import { Highlighter, Play, Reply, ThumbsDown } from "lucide-react";
import type { SentenceEngagement } from "../../reflect/engagementRecords";

export interface EngageControlsProps {
  record: SentenceEngagement | undefined;
  highlighted: boolean;
  hasNote: boolean;
  /** Absent when the line's entry has no replay to watch. */
  onWatch?: () => void;
  onHighlight: () => void;
  onDislike: () => void;
  onNote: () => void;
}

const ICON = { size: 13, strokeWidth: 1.75 } as const;

interface ControlProps {
  active: boolean;
  label: string;
  title: string;
  pressed?: boolean;
  onPress: () => void;
  children: ReactNode;
}

function Control({ active, label, title, pressed, onPress, children }: ControlProps) {
  return (
    <button
      type="button"
      className={active ? "reflection__engage-btn reflection__engage-btn--active" : "reflection__engage-btn"}
      aria-label={label}
      title={title}
      aria-pressed={pressed}
      onClick={onPress}
    >
      {children}
    </button>
  );
}

// A press on a control is about the control, never a tap on the line it sits under.
const keepFromLine = (event: MouseEvent): void => event.stopPropagation();

/** The small controls under a Reflect line: respond, watch, highlight and show less. */
export function EngageControls({ record, highlighted, hasNote, onWatch, onHighlight, onDislike, onNote }: EngageControlsProps) {
  const disliked = record?.disliked === true;
  return (
    <div className="reflection__engage" onClick={keepFromLine}>
      <Control active={hasNote} label="Respond to this line" title="Respond" onPress={onNote}>
        <Reply {...ICON} />
      </Control>
      {onWatch && (
        <Control active={false} label="Watch it being written" title="Watch it being written" onPress={onWatch}>
          <Play {...ICON} />
        </Control>
      )}
      <Control
        active={highlighted}
        label={highlighted ? "Remove highlight" : "Highlight this line"}
        title={highlighted ? "Highlighted" : "Highlight"}
        pressed={highlighted}
        onPress={onHighlight}
      >
        <Highlighter {...ICON} />
      </Control>
      <Control
        active={disliked}
        label={disliked ? "Remove dislike" : "Show this line less"}
        title={disliked ? "Disliked" : "Show less"}
        pressed={disliked}
        onPress={onDislike}
      >
        <ThumbsDown {...ICON} />
      </Control>
    </div>
  );
}
