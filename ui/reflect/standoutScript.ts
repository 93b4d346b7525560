// The typing script of the reflection's standout sentence: how the writer typed it, found in the
// replays of its entry within a time budget.
import type { DirHandle } from "../host/storage";
import type { EntryMeta } from "../journal/journalIndex";
import { loadTypingScript, type TypingScript } from "../replay/typingScript";
import type { Reflection } from "./composeReflection";

/**
 * How long finding the standout's typing script may take. Start-up waits for it; a script that
 * is not found by then is not shown, and the sentence appears without being typed.
 */
export const STANDOUT_SCRIPT_BUDGET_MS = 1000;

/**
 * The largest replay file the start-up reads for the standout: hours of typing, and read and parsed
 * well within the budget. A file past it (a paste of megabytes recorded whole) gives the typing up.
 */
export const STANDOUT_REPLAY_MAX_BYTES = 2 * 1024 * 1024;

export async function loadStandoutScript(
  root: DirHandle,
  metas: readonly EntryMeta[],
  reflection: Reflection,
): Promise<TypingScript | null> {
  try {
    const standout = reflection.standout;
    if (!standout) return null;
    const record = metas.find((meta) => meta.created === standout.date);
    if (!record) return null;
    return await loadTypingScript(root, record, standout.text, {
      deadline: performance.now() + STANDOUT_SCRIPT_BUDGET_MS,
      maxFileBytes: STANDOUT_REPLAY_MAX_BYTES,
    });
  } catch {
    return null;
  }
}
