// Every end-to-end file: a failing test prints what the programs of the sessions it used wrote
// while it ran; a passing one prints nothing of them.
import { afterEach, beforeEach } from "vitest";
import { programLog, runningSessions, type NimbrelSession } from "./nimbrel";

const startOffsets = new Map<NimbrelSession, number>();

beforeEach(() => {
  startOffsets.clear();
  for (const session of runningSessions()) startOffsets.set(session, programLog(session).length);
});

afterEach((context) => {
  if (context.task.result?.state !== "fail") return;
  for (const session of runningSessions()) {
    const written = programLog(session).slice(startOffsets.get(session) ?? 0).trimEnd();
    if (written !== "") console.log(`program output on ${session.display} during "${context.task.name}":\n${written}`);
  }
});
