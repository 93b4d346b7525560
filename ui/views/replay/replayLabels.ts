// Texts of the replay player: the entry's date in its top bar and the label of a session.
import type { ReplaySegmentKind } from "../../replay/replayModel";

export function formatReplayDate(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return timestamp;
  return date.toLocaleDateString("en-GB", { weekday: "long", day: "numeric", month: "long", year: "numeric" });
}

/** "Written" or "Edited", followed by the session's start in the user's own locale when it reads as a time. */
export function sessionLabel(kind: ReplaySegmentKind, startedAt: string): string {
  const word = kind === "written" ? "Written" : "Edited";
  const date = new Date(startedAt);
  if (Number.isNaN(date.getTime())) return word;
  return `${word} — ${date.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" })}`;
}
