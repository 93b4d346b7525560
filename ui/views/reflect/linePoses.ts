// How a line of the reveal stands before and after it is revealed: faded in and risen into place,
// the questions with a twinkle of their own. With animations skipped every line simply stands.
import type { CSSProperties } from "react";
import type { ReflectionScriptItem } from "./reflectionScript";

const EASING = "cubic-bezier(0.16, 1, 0.3, 1)";

export function pose(item: ReflectionScriptItem, revealed: boolean, skipAnimations: boolean): CSSProperties {
  if (skipAnimations) return { opacity: 1 };
  const transition = `opacity ${item.duration}ms ${EASING}, transform ${item.duration}ms ${EASING}`;
  return revealed
    ? { opacity: 1, transform: "translateY(0) scale(1)", transition }
    : { opacity: 0, transform: `translateY(${item.startY}rem) scale(0.98)`, transition };
}

export function questionPose(item: ReflectionScriptItem, revealed: boolean, skipAnimations: boolean): CSSProperties | undefined {
  if (skipAnimations) return undefined;
  return revealed
    ? { animation: `question-twinkle ${item.duration}ms ${EASING} both` }
    : { opacity: 0, transform: `translateY(${item.startY}rem) scale(0.98)` };
}
