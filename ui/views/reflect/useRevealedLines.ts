// The reveal: one timer per line of the script, all cancelled when the view goes. With animations
// skipped every line is revealed from the start.
import { useEffect, useState } from "react";
import type { ReflectionScriptItem } from "./reflectionScript";

/** Answers whether the line with this key has been revealed yet. */
export function useRevealedLines(script: readonly ReflectionScriptItem[], skipAnimations: boolean): (key: string) => boolean {
  const [revealed, setRevealed] = useState<ReadonlySet<string>>(
    () => new Set(skipAnimations ? script.map((item) => item.key) : []),
  );

  useEffect(() => {
    if (skipAnimations) return;
    const timers = script.map((item) =>
      setTimeout(() => setRevealed((keys) => new Set(keys).add(item.key)), item.delay),
    );
    return () => timers.forEach(clearTimeout);
  }, [script, skipAnimations]);

  return (key) => revealed.has(key);
}
