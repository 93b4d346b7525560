// Object addresses of an entry's photos for its thumbnails and its reading HTML: the saved photos
// are read together whenever their list changes, each photo that can be read getting an address
// (a read that finishes after the list changed again is dropped); pending photos get addresses of
// their files. An address is revoked once nothing shows it: when replaced, when its photo goes,
// and when the view goes.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { DirHandle } from "../../host/storage";
import { readablePhotoUrls, type PendingPhoto } from "../../journal/photos";

export interface PhotoUrls {
  saved: ReadonlyMap<string, string>;
  pending: ReadonlyMap<PendingPhoto, string>;
  /** A saved photo was removed: its address goes at once, before the list is read again. */
  forget: (name: string) => void;
}

export function usePhotoUrls(
  root: DirHandle,
  year: string,
  base: string,
  names: readonly string[],
  pending: readonly PendingPhoto[],
): PhotoUrls {
  const [saved, setSaved] = useState<ReadonlyMap<string, string>>(() => new Map());
  const [pendingUrls, setPendingUrls] = useState<ReadonlyMap<PendingPhoto, string>>(() => new Map());
  const savedRef = useRef<ReadonlyMap<string, string>>(new Map());
  const pendingRef = useRef<Map<PendingPhoto, string>>(new Map());

  const namesKey = names.join("\n");
  useEffect(() => {
    const list = namesKey === "" ? [] : namesKey.split("\n");
    let stale = false;
    readablePhotoUrls(root, year, base, list).then(
      (next) => {
        if (stale) {
          next.forEach((url) => URL.revokeObjectURL(url));
          return;
        }
        for (const url of savedRef.current.values()) URL.revokeObjectURL(url);
        savedRef.current = next;
        // An entry without photos keeps the map it has: a new empty one would render its reading
        // HTML again, which for a large entry is seconds of a page that does not answer.
        setSaved((current) => (current.size === 0 && next.size === 0 ? current : next));
      },
      () => undefined,
    );
    return () => {
      stale = true;
    };
  }, [root, year, base, namesKey]);

  useEffect(() => {
    const held = pendingRef.current;
    for (const [photo, url] of held) {
      if (!pending.includes(photo)) {
        URL.revokeObjectURL(url);
        held.delete(photo);
      }
    }
    for (const photo of pending) if (!held.has(photo)) held.set(photo, URL.createObjectURL(photo.file));
    setPendingUrls((current) => (current.size === 0 && held.size === 0 ? current : new Map(held)));
  }, [pending]);

  useEffect(
    () => () => {
      for (const url of savedRef.current.values()) URL.revokeObjectURL(url);
      for (const url of pendingRef.current.values()) URL.revokeObjectURL(url);
      pendingRef.current.clear();
    },
    [],
  );

  const forget = useCallback((name: string) => {
    const url = savedRef.current.get(name);
    if (url) URL.revokeObjectURL(url);
    const next = new Map(savedRef.current);
    next.delete(name);
    savedRef.current = next;
    setSaved(next);
  }, []);

  return useMemo(() => ({ saved, pending: pendingUrls, forget }), [saved, pendingUrls, forget]);
}
