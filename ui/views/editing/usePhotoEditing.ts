// Adding and removing the photos of the entry a view edits, one path for the Write view's draft
// and the Entry view: chosen or pasted files are converted, named after every name this entry has
// or was given, heard by the recording and added as pending photos with references at the caret;
// a removed photo takes its references in the body with it. The view says through its ports where
// the entry and its pending list live.
import { useCallback, useMemo, useRef, useState } from "react";
import type { ReplayBinding } from "../../editor/useReplayRecorder";
import type { WriteAreaHandle } from "../../editor/WriteArea";
import { errorText } from "../../host/errorText";
import type { DirHandle } from "../../host/storage";
import { nowLocalIso, type Entry } from "../../journal/entryFormat";
import { entryPlace } from "../../journal/entryFiles";
import { convertHeicToJpeg, deletePhoto, namePendingPhotos, type PendingPhoto } from "../../journal/photos";
import { useLatest } from "../../react/useLatest";
import { withoutPhotoReferences } from "./photoReferences";
import { usePhotoUrls, type PhotoUrls } from "./usePhotoUrls";

export interface PhotoEditingPorts {
  root: DirHandle;
  /** The entry's place: its year folder, "/" and its file name. */
  path: string;
  /** The entry's saved photos and its pending ones as this render shows them. */
  photos: readonly string[];
  pendingPhotos: readonly PendingPhoto[];
  /** The newest entry and pending list, also between a change and the render it asks for. */
  entry: () => Entry;
  pending: () => readonly PendingPhoto[];
  changeEntry: (change: (entry: Entry) => Entry) => void;
  addPending: (batch: PendingPhoto[]) => void;
  setPending: (list: PendingPhoto[]) => void;
  /** The recording session that hears photos come and go; none while nothing records. */
  replay: () => Pick<ReplayBinding, "onInput" | "recordPhoto"> | null;
  /** The editor whose caret takes the references of added photos; none: they are added unplaced. */
  editor: () => Pick<WriteAreaHandle, "placeImageRefs"> | null;
}

export interface PhotoEditing {
  urls: PhotoUrls;
  /** Adds the files as pending photos; false when one would not convert and none was added. */
  addFiles: (files: readonly File[]) => Promise<boolean>;
  removePending: (photo: PendingPhoto) => void;
  /** Deletes the photo's file first; a photo whose file stays keeps its place in the entry. */
  removeSaved: (name: string) => Promise<void>;
  /** Why the last removal of a saved photo did not happen; null once one succeeds. */
  removalFailure: string | null;
}

export function usePhotoEditing(ports: PhotoEditingPorts): PhotoEditing {
  const [removalFailure, setRemovalFailure] = useState<string | null>(null);
  const latest = useLatest(ports);
  // Names given out here and perhaps not yet in the ports: two batches converted close together
  // never draw the same number, and the recording never hears one name for two photos.
  const given = useRef<string[]>([]);

  const { year, base } = entryPlace(ports.path);
  const urls = usePhotoUrls(ports.root, year, base, ports.photos, ports.pendingPhotos);
  const { forget } = urls;

  const addFiles = useCallback(async (files: readonly File[]) => {
    if (files.length === 0) return false;
    let converted: File[];
    try {
      converted = await Promise.all(files.map((file) => convertHeicToJpeg(file)));
    } catch (error) {
      console.error("[photos] conversion failed", error);
      return false;
    }
    const now = latest();
    const taken = [...now.entry().photos, ...now.pending().map((photo) => photo.filename), ...given.current];
    const batch = namePendingPhotos(converted, taken);
    given.current = [...given.current, ...batch.map((photo) => photo.filename)];
    const replay = now.replay();
    for (const photo of batch) replay?.recordPhoto(photo.filename);
    now.addPending(batch);
    now.editor()?.placeImageRefs(batch.map((photo) => photo.filename));
    return true;
  }, [latest]);

  const removePending = useCallback((photo: PendingPhoto) => {
    const now = latest();
    now.setPending(now.pending().filter((item) => item !== photo));
    const body = withoutPhotoReferences(now.entry().body, photo.filename, now.replay());
    now.changeEntry((current) => ({ ...current, body, modified: nowLocalIso() }));
  }, [latest]);

  const removeSaved = useCallback(
    async (name: string) => {
      const place = entryPlace(latest().path);
      try {
        await deletePhoto(latest().root, place.year, place.base, name);
      } catch (error) {
        // The photo stays in the drawer and in the text, and the drawer says why.
        console.error("Failed to remove photo:", error);
        setRemovalFailure(`Could not remove the photo: ${errorText(error)}`);
        return;
      }
      setRemovalFailure(null);
      forget(name);
      const now = latest();
      const body = withoutPhotoReferences(now.entry().body, name, now.replay());
      now.changeEntry((current) => ({
        ...current,
        body,
        photos: current.photos.filter((item) => item !== name),
        modified: nowLocalIso(),
      }));
    },
    [forget, latest],
  );

  return useMemo(
    () => ({ urls, addFiles, removePending, removeSaved, removalFailure }),
    [urls, addFiles, removePending, removeSaved, removalFailure],
  );
}
