import { useEffect, useState } from "react";
import type { TypingScript } from "../../replay/typingScript";

export interface TypingQuoteProps {
  script: TypingScript;
  active: boolean;
  /** The plain standout, shown once typing is done in place of the last frame's source text. */
  restText?: string;
}

// The last frame due at `elapsed` ms, or -1 before the first.
export function frameIndexAt(script: TypingScript, elapsed: number): number {
  let shown = -1;
  for (let i = 0; i < script.frames.length && script.frames[i].t <= elapsed; i++) shown = i;
  return shown;
}

/**
 * The standout typed out keystroke by keystroke. The frame is read from a clock on every animation
 * frame, so a slow frame skips keystrokes instead of slowing the typing down.
 */
export function TypingQuote({ script, active, restText }: TypingQuoteProps) {
  const [shown, setShown] = useState(-1);
  const last = script.frames.length - 1;

  useEffect(() => {
    if (!active || last < 0) return;
    const started = performance.now();
    let request = 0;
    const tick = (): void => {
      const index = frameIndexAt(script, performance.now() - started);
      setShown(index);
      if (index < last) request = requestAnimationFrame(tick);
    };
    request = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(request);
  }, [active, script, last]);

  const done = last >= 0 && shown >= last;
  let before = "";
  let after = "";
  if (done && restText !== undefined) {
    before = restText;
  } else if (shown >= 0) {
    const frame = script.frames[shown];
    before = frame.text.slice(0, frame.caret);
    after = frame.text.slice(frame.caret);
  }

  return (
    <p className="reflection__quote reflection__quote--typing">
      <span className="reflection__quote-size" aria-hidden="true">
        {script.finalText}
      </span>
      <span className="reflection__quote-live" aria-label={script.finalText}>
        {before}
        <span className={done ? "reflection__type-caret reflection__type-caret--done" : "reflection__type-caret"} />
        {after}
      </span>
    </p>
  );
}
