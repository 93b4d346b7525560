// Brings in the parts of a large entry after its first, as many a task as fit in a short budget,
// so that the page paints the first part at once and answers input while the rest comes. A new
// plan (the entry changed while read, its photos arrived, the notes view changed) starts again
// from its first part, with as many parts as were already shown put back at once, so the reader's
// place stays where it was.
// Leaving the reading surface stops what is still to come.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import { laterParts, type ReadingPlan } from "../../reading/partedReading";

// What one task may spend bringing in parts; a part itself takes a few milliseconds.
const STEP_BUDGET_MS = 30;

/** Whether every part of the plan is on the page. */
export function usePartedReading(content: RefObject<HTMLElement>, plan: ReadingPlan | null): boolean {
  const [shownPlan, setShownPlan] = useState<ReadingPlan | null>(null);
  const partsShown = useRef(0);

  useLayoutEffect(() => {
    const shown = content.current;
    if (!plan || !plan.more || !shown) {
      partsShown.current = 0;
      return undefined;
    }
    const parts = laterParts(plan, shown);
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
      added.push(...next.value);
      partsShown.current = ++count;
      return true;
    };
    // As many parts a task as fit in its budget, so that the page answers input between tasks.
    const step = () => {
      const start = performance.now();
      let going = true;
      while (going && performance.now() - start < STEP_BUDGET_MS) going = showNext();
      if (going) timer = window.setTimeout(step, 0);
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

  return plan === null || !plan.more || shownPlan === plan;
}
