// Plays replay lines in tests, as the player does, to check what a recorded session adds up to.
import type { ReplayEvent } from "../replayRecorder";

/** Plays a replay file's lines from its meta line on, as the player does. */
export function replayText(events: readonly ReplayEvent[]): string {
  const [meta, ...ops] = events;
  if (meta?.type !== "meta") throw new Error("a replay starts with its meta line");
  let text = meta.initialText;
  for (const op of ops) {
    if (op.type === "insert") text = text.slice(0, op.pos) + op.text + text.slice(op.pos);
    else if (op.type === "delete") text = text.slice(0, op.pos) + text.slice(op.pos + op.length);
    else if (op.type === "replace" || op.type === "composition")
      text = text.slice(0, op.pos) + op.text + text.slice(op.pos + op.length);
  }
  return text;
}

