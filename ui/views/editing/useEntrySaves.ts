// The saves of the entry a view edits, one path for the Write view and the Entry view: every
// save, whether the autosave's, a view's own (Done, the highlight pill) or the one on leaving,
// runs in the entry's save turn, so two never write the entry file and the index at once. A
// change still waiting for its delay, or one whose save failed, is saved at once when the view
// goes away, so leaving the view loses nothing the user saw.
import { useCallback, useRef } from "react";
import { AUTOSAVE_DELAY_MS, inEntrySaveTurn, useAutosave, type AutosaveState } from "./useAutosave";

export interface EntrySaves extends AutosaveState {
  /** Saves now, in the entry's turn; rejects with the save's error. */
  saveNow: () => Promise<void>;
}

/**
 * `path`: the entry's place ("YYYY/<file name>"), the key of its save turn. `write`: writes the
 * newest state; it decides itself whether there is anything to write. `watched`: the values whose
 * change means that there is.
 */
export function useEntrySaves(path: string, write: () => Promise<void>, watched: readonly unknown[]): EntrySaves {
  const failed = useRef(false);
  const saveNow = useCallback(
    () =>
      inEntrySaveTurn(path, write).then(
        () => {
          failed.current = false;
        },
        (error: unknown) => {
          failed.current = true;
          throw error;
        },
      ),
    [path, write],
  );
  const unsaved = useCallback(() => failed.current, []);
  const autosave = useAutosave(saveNow, watched, AUTOSAVE_DELAY_MS, { flushOnUnmount: true, unsaved });
  return { ...autosave, saveNow };
}
