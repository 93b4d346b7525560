// The draft's saves and Done. A blank draft is written only once it has a file; its first save
// moves it off a file name another entry took meanwhile; Done saves, closes the recording session
// and hands control back, and stays when its save fails.
import { useCallback, useEffect, useRef } from "react";
import type { ReplayBinding } from "../../editor/useReplayRecorder";
import { dirExists, openDir, type DirHandle } from "../../host/storage";
import { dateFromFilename } from "../../journal/entryFormat";
import { entryRecordPath } from "../../journal/entryFiles";
import { ENTRIES_DIR, freeEntryFilename, type EntryMeta } from "../../journal/journalIndex";
import { saveEntry, type UpdateIndex } from "../editing/entrySave";
import { useEntrySaves } from "../editing/useEntrySaves";
import { draftHasContent } from "./draftState";
import type { WriteViewProps } from "./writeTypes";

export interface DraftSource {
  props: WriteViewProps;
  index: readonly EntryMeta[];
  root: DirHandle;
}

export interface DraftSaves {
  saving: boolean;
  error: string | null;
  /** Done: the final save, the session's commit and `onDone`. */
  doneWriting: () => Promise<void>;
}

/** The first save's file name: the draft's own, or a free one when another entry file took it. */
async function firstSaveName(source: DraftSource): Promise<string> {
  const { props, root } = source;
  // In a journal folder that has gone the name is free, and the save refuses to write there.
  const yearDir = await openDir(root, ENTRIES_DIR, props.filename.slice(0, 4));
  if (!(await dirExists(yearDir, props.filename))) return props.filename;
  const name = await freeEntryFilename(root, dateFromFilename(props.filename) ?? props.draft.created);
  props.onFilenameChange?.(name);
  return name;
}

/**
 * `props`: this render's; `newest`: the newest, for saves that run after later renders; `replay`:
 * the view's recording session.
 */
export function useDraftSaves(
  props: WriteViewProps,
  newest: () => DraftSource,
  replay: () => ReplayBinding,
  updateIndex: UpdateIndex,
): DraftSaves {
  // Whether this draft's file exists: set by the first successful write; the index tells for a
  // draft saved before the view was last shown.
  const written = useRef(false);

  const writeDraft = useCallback(async () => {
    const source = newest();
    const { props: now } = source;
    const wasWritten = written.current || source.index.some((meta) => meta.id === now.draft.id);
    // Emptying a saved draft must reach its file, or the text the user erased would stay.
    if (!draftHasContent(now) && !wasWritten) return;
    const name = wasWritten ? now.filename : await firstSaveName(source);
    await saveEntry(source.root, updateIndex, { filename: entryRecordPath(name) }, now.draft, now.pendingPhotos, {
      photosWritten: (saved) => now.onPhotosSaved(saved.entry.photos),
      fileWritten: () => {
        written.current = true;
      },
    });
    await replay().flush();
  }, [newest, replay, updateIndex]);

  const path = entryRecordPath(props.filename);
  const { draft, pendingPhotos } = props;
  const { saving, error, saveNow } = useEntrySaves(path, writeDraft, [draft.body, draft.modified, pendingPhotos.length]);
  useEffect(() => {
    if (error !== null) newest().props.onSaveFailed?.(error);
  }, [newest, error]);

  const doneWriting = useCallback(async () => {
    if (draftHasContent(newest().props) || written.current) {
      try {
        await saveNow();
      } catch {
        // The view stays open with the draft; the autosave's badge tells of save failures.
        return;
      }
    }
    await replay().commit("done");
    newest().props.onDone();
  }, [newest, replay, saveNow]);

  return { saving, error, doneWriting };
}
