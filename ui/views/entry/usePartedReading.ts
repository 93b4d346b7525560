// Brings in the parts of a large entry after its first, one part a task, so that the page paints
// the first part at once and answers input while the rest comes. A new plan (the entry changed
// while read, its photos arrived, the notes view changed) starts again from its first part, with
// as many parts as were already shown put back at once, so the reader's place stays where it was.
// Leaving the reading surface stops what is still to come.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import { laterParts, type ReadingPlan } from "../../reading/partedReading";

/** Whether every part of the plan is on the page. */
export function usePartedReading(content: RefObject<HTMLElement>, plan: ReadingPlan | null): boolean {
  const [shownPlan, setShownPlan] = useState<ReadingPlan | null>(null);
  const partsShown = useRef(0);

  useLayoutEffect(() => {
    const shown = content.current;
    if (!plan || plan.rest.length === 0 || !shown) {
      partsShown.current = 0;
      return undefined;
    }
    const parts = laterParts(plan);
    const added: ChildNode[] = [];
    let count = 0;
    let frame = 0;
    let timer = 0;
    // One part onto the page; whether any was left.
    const showNext = (): boolean => {
      const next = parts.next();
      if (next.done) {
        setShownPlan(plan);
        return false;
      }
      added.push(...Array.from(next.value.childNodes));
      shown.append(next.value);
      partsShown.current = ++count;
      return true;
    };
    const step = () => {
      if (showNext()) timer = window.setTimeout(step, 0);
    };
    let more = true;
    for (let again = partsShown.current; again > 0 && more; again--) more = showNext();
    // The first part is painted before the next comes.
    if (more) frame = requestAnimationFrame(() => (timer = window.setTimeout(step, 0)));
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      for (const node of added) node.remove();
    };
  }, [content, plan]);

  return plan === null || plan.rest.length === 0 || shownPlan === plan;
}
