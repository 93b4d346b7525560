// The debounced save of the two editing views: a change of any watched value restarts the delay,
// and when it runs out the newest save function runs once. Mounting never saves; a save still
// owed when the view goes away is dropped, or run at once when the owner asks so.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../../host/errorText";
import { exists } from "../../host/hostFs";
import { keyedQueue } from "../../host/keyedQueue";
import type { DirHandle } from "../../host/storage";
import { useLatest } from "../../react/useLatest";
import { useMounted } from "../../react/useMounted";

export const AUTOSAVE_DELAY_MS = 1000;

export interface AutosaveState {
  saving: boolean;
  error: string | null;
}

/** The message a failed save shows: the error's own, or "Save failed" when it carries none. */
export function saveErrorMessage(error: unknown): string {
  return errorText(error, "Save failed");
}

/**
 * Saves of one entry file, from whichever view and trigger (the autosave, Done, the Entry view's
 * edit mode), run one after another under the entry's path ("YYYY/<file name>"). Each save reads
 * the newest text when its turn comes, so the last text wins and the entry file and the index are
 * never written by two saves at once.
 */
export const inEntrySaveTurn = keyedQueue();

function sameValues(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((value, at) => Object.is(value, b[at]));
}

export const JOURNAL_FOLDER_MISSING =
  "The journal folder can’t be found — was it moved, renamed or on a drive that is now disconnected?";

/**
 * Refuses to save into a journal folder that is gone. Writing would make the folders anew at the
 * old path, and the entry would land in an empty journal the user no longer looks at.
 */
export async function ensureJournalFolder(root: DirHandle): Promise<void> {
  let present: boolean;
  try {
    present = await exists(root.dir.path);
  } catch {
    // The host could not tell; the write itself will say what is wrong.
    return;
  }
  if (!present) throw new Error(JOURNAL_FOLDER_MISSING);
}

export interface AutosaveOptions {
  /**
   * Run a save still waiting for its delay at once when the view goes away, instead of dropping
   * it: leaving the view within a second of the last key then loses nothing.
   */
  flushOnUnmount?: boolean;
  /**
   * Whether something is still unwritten although no save waits (the last save failed): with
   * `flushOnUnmount`, leaving the view then saves as well.
   */
  unsaved?: () => boolean;
}

export function useAutosave(
  save: () => Promise<void>,
  watched: readonly unknown[],
  delayMs: number = AUTOSAVE_DELAY_MS,
  options: AutosaveOptions = {},
): AutosaveState {
  const flushOnUnmount = options.flushOnUnmount ?? false;
  const flushing = useLatest({ flushOnUnmount, unsaved: options.unsaved });
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const latestSave = useLatest(save);
  // The watched values the last run of the effect saw. Mounting only records them, and a second
  // run with the same values (the development remount of strict mode) schedules nothing either.
  const lastSeen = useRef<readonly unknown[] | null>(null);
  const mounted = useMounted();

  // Whether a save is waiting for its delay.
  const waiting = useRef(false);

  useEffect(
    () => () => {
      const { flushOnUnmount: flush, unsaved } = flushing();
      if (flush && (waiting.current || unsaved?.() === true)) {
        waiting.current = false;
        latestSave()().catch((thrown: unknown) => console.error("[autosave] save on leaving failed", thrown));
      }
    },
    [flushing, latestSave],
  );

  useEffect(() => {
    const seen = lastSeen.current;
    lastSeen.current = watched;
    if (seen === null || sameValues(seen, watched)) return undefined;
    waiting.current = true;
    const timer = window.setTimeout(() => {
      waiting.current = false;
      setSaving(true);
      setError(null);
      latestSave()()
        .catch((thrown: unknown) => {
          if (mounted()) setError(saveErrorMessage(thrown));
        })
        .finally(() => {
          if (mounted()) setSaving(false);
        });
    }, delayMs);
    return () => window.clearTimeout(timer);
    // The watched values are the dependencies by design: any change of one restarts the delay.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [...watched, delayMs]);

  return { saving, error };
}
