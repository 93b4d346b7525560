// The timed reveal of a reflection: the period label, then the standout (typed, when its typing
// is known, or faded in), the date it was written, and the questions one after another.
import type { Reflection } from "../../reflect/composeReflection";
import type { RandomSource } from "./ambient";

export type ReflectionScriptItemType = "period" | "standout" | "cite" | "qlabel" | "question";

export interface ReflectionScriptItem {
  key: string;
  type: ReflectionScriptItemType;
  text: string;
  sourceDate?: string;
  /** ms from the view's mount until the item is revealed */
  delay: number;
  /** ms its entrance takes */
  duration: number;
  /** rem below its place that it starts from */
  startY: number;
}

export const QUESTIONS_LABEL = "You asked";

const PERIOD_DELAY_MS = 200;
const STANDOUT_DELAY_MS = 800;
// After typing the cite waits for the last keystroke to settle; without typing it follows the
// fade-in of the sentence.
const CITE_AFTER_TYPING_MS = 650;
const CITE_AFTER_FADE_MS = 600;
const QLABEL_AFTER_CITE_MS = 800;
const QUESTIONS_AFTER_QLABEL_MS = 300;
const QUESTION_STEP_MS = 280;
const SOLO_QUESTION_STEP_MS = 400;

export function formatCiteDate(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleDateString("en-US", { month: "long", day: "numeric" });
}

/** `typingMs` is the standout's typing script length, or 0 when the standout is not typed. */
export function buildReflectionScript(
  reflection: Reflection,
  typingMs: number,
  random: RandomSource = Math.random,
): ReflectionScriptItem[] {
  const typed = typingMs > 0;
  const items: ReflectionScriptItem[] = [
    { key: "period", type: "period", text: reflection.periodLabel, delay: PERIOD_DELAY_MS, duration: 1000, startY: 0.3 },
  ];
  const { standout, questions } = reflection;
  let questionBase = STANDOUT_DELAY_MS;
  let questionStep = SOLO_QUESTION_STEP_MS;
  if (standout) {
    const citeDelay = typed
      ? STANDOUT_DELAY_MS + typingMs + CITE_AFTER_TYPING_MS
      : STANDOUT_DELAY_MS + CITE_AFTER_FADE_MS;
    items.push(
      {
        key: "standout",
        type: "standout",
        text: standout.text,
        sourceDate: standout.date,
        delay: STANDOUT_DELAY_MS,
        duration: typed ? 450 : 1600,
        startY: typed ? 0.4 : 1.2,
      },
      {
        key: "cite",
        type: "cite",
        text: `— ${formatCiteDate(standout.date)}`,
        delay: citeDelay,
        duration: 1000,
        startY: 0.4,
      },
    );
    const qlabelDelay = citeDelay + QLABEL_AFTER_CITE_MS;
    if (questions.length > 0) {
      items.push({ key: "qlabel", type: "qlabel", text: QUESTIONS_LABEL, delay: qlabelDelay, duration: 800, startY: 0.3 });
    }
    questionBase = qlabelDelay + QUESTIONS_AFTER_QLABEL_MS;
    questionStep = QUESTION_STEP_MS;
  }
  questions.forEach((question, i) => {
    items.push({
      key: `q-${i}`,
      type: "question",
      text: question.text,
      sourceDate: question.date,
      delay: questionBase + i * questionStep,
      duration: 1000 + random() * 400,
      startY: 0.6 + random() * 0.8,
    });
  });
  return items;
}
