// The two lines of a reflection that lead to an entry: the standout (typed the way it was written,
// when its typing is known) and a question. A press on either opens its entry; what sits under the
// line (its notes and controls) comes from the view.
import type { CSSProperties, PointerEvent, ReactNode } from "react";
import type { TypingScript } from "../../replay/typingScript";
import { TypingQuote } from "./TypingQuote";

interface TappableLineProps {
  text: string;
  /** The only kind of line shown: the standout without questions, or a question without standout. */
  solo: boolean;
  style: CSSProperties | undefined;
  onPointerDown: (event: PointerEvent) => void;
  onClick: () => void;
  children: ReactNode;
}

export function StandoutLine(props: TappableLineProps & { typing: TypingScript | null; shown: boolean }) {
  const { text, solo, style, onPointerDown, onClick, children, typing, shown } = props;
  return (
    <div
      className={`reflection__standout reflection__tappable reflection__item${solo ? " reflection__standout--solo" : ""}`}
      style={style}
      onPointerDown={onPointerDown}
      onClick={onClick}
    >
      {typing ? (
        <TypingQuote script={typing} active={shown} restText={text} />
      ) : (
        <p className="reflection__quote">{text}</p>
      )}
      {children}
    </div>
  );
}

export function QuestionLine({ text, solo, style, onPointerDown, onClick, children }: TappableLineProps) {
  return (
    <div
      className="reflection__item reflection__item--question reflection__tappable"
      onPointerDown={onPointerDown}
      onClick={onClick}
    >
      <p className={solo ? "reflection__question reflection__question--solo" : "reflection__question"} style={style}>
        {`“${text}”`}
      </p>
      {children}
    </div>
  );
}
