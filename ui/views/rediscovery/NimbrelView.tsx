// Past entries from this time of year, one slide at a time: a fade between slides, an automatic
// advance, dots and swipes. A slide opens its entry.
import { useCallback, useEffect, useMemo, useRef, useState, type TouchEvent } from "react";
import { useStorage } from "../../context/StorageContext";
import { parseEntry } from "../../journal/entryFormat";
import { entryPlace, readEntryFile } from "../../journal/entryFiles";
import type { EntryMeta } from "../../journal/journalIndex";
import { photoObjectUrl } from "../../journal/photos";
import { useLatest } from "../../react/useLatest";
import { useMounted } from "../../react/useMounted";
import { formatSlideDate, rediscoveryCandidates, yearsAgoLabel } from "./rediscoveryModel";

export interface NimbrelViewProps {
  onSelectEntry: (meta: EntryMeta) => void;
}

export const FADE_MS = 450;
export const ADVANCE_MS = 8000;
const SWIPE_PX = 50;

export function NimbrelView({ onSelectEntry }: NimbrelViewProps) {
  const { root, index } = useStorage();
  const candidates = useMemo(() => rediscoveryCandidates(index, new Date()), [index]);
  const [slide, setSlide] = useState(0);
  const [visible, setVisible] = useState(true);
  // Each entry's first photo by id ("" when it has none or it could not be read), for the
  // view's lifetime, and the one loaded last.
  const [photos, setPhotos] = useState<ReadonlyMap<string, string>>(() => new Map());
  const [latestPhoto, setLatestPhoto] = useState<string | null>(null);
  const loadedUrls = useRef<string[]>([]);
  const alive = useMounted();
  const fadeTimer = useRef<number | null>(null);
  const touchStart = useRef<{ x: number; y: number } | null>(null);

  // A reload that leaves fewer candidates brings the slide back to the first.
  const current = slide < candidates.length ? slide : 0;
  const record = candidates[current] ?? null;

  const shownCount = useLatest(candidates.length);
  const shownSlide = useLatest(current);

  const fadeTo = useCallback((choose: (at: number, count: number) => number) => {
    setVisible(false);
    if (fadeTimer.current !== null) window.clearTimeout(fadeTimer.current);
    fadeTimer.current = window.setTimeout(() => {
      fadeTimer.current = null;
      const count = shownCount();
      if (count > 0) setSlide(choose(Math.min(shownSlide(), count - 1), count));
      setVisible(true);
    }, FADE_MS);
  }, [shownCount, shownSlide]);

  const advance = useCallback(() => {
    if (shownCount() > 1) fadeTo((at, count) => (at + 1) % count);
  }, [fadeTo, shownCount]);

  useEffect(() => {
    if (candidates.length <= 1) return undefined;
    // A tick that comes while a slide is fading in keeps it: a dot the user just chose stays chosen.
    const timer = window.setInterval(() => {
      if (fadeTimer.current === null) advance();
    }, ADVANCE_MS);
    return () => window.clearInterval(timer);
  }, [candidates.length, advance]);

  useEffect(
    () => () => {
      if (fadeTimer.current !== null) window.clearTimeout(fadeTimer.current);
    },
    [],
  );

  useEffect(() => {
    const loaded = loadedUrls.current;
    return () => {
      for (const url of loaded) URL.revokeObjectURL(url);
      loaded.length = 0;
    };
  }, []);

  const recordId = record?.id ?? null;
  const recordHasPhotos = record?.hasPhotos === true;
  const recordFile = record?.filename ?? null;
  useEffect(() => {
    if (recordId === null || !recordHasPhotos || recordFile === null || photos.has(recordId)) return undefined;
    let stale = false;
    const settle = (url: string) => {
      if (!alive()) {
        if (url !== "") URL.revokeObjectURL(url);
        return;
      }
      if (url !== "") loadedUrls.current.push(url);
      setPhotos((current) => new Map(current).set(recordId, url));
      if (!stale && url !== "") setLatestPhoto(url);
    };
    void (async () => {
      try {
        const { year, base } = entryPlace(recordFile);
        const entry = parseEntry(await readEntryFile(root, recordFile));
        settle(entry.photos.length === 0 ? "" : await photoObjectUrl(root, year, base, entry.photos[0]));
      } catch {
        settle("");
      }
    })();
    return () => {
      stale = true;
    };
  }, [root, recordId, recordHasPhotos, recordFile, photos, alive]);

  // Until the current slide's photo is ready the one shown stays; a slide without one shows none.
  let photoUrl: string | null = null;
  if (recordId !== null && recordHasPhotos) {
    const own = photos.get(recordId);
    photoUrl = own === undefined ? latestPhoto : own || null;
  }

  if (!record) {
    return (
      <div className="nimbrel-view">
        <div className="nimbrel-view__empty">
          <h2 className="nimbrel-view__title">Nimbrel</h2>
          <p className="nimbrel-view__message">Past memories from this time of year will appear here.</p>
          <p className="nimbrel-view__submessage">Keep writing — your future self will thank you.</p>
        </div>
      </div>
    );
  }

  const onTouchStart = (event: TouchEvent) => {
    const touch = event.touches[0];
    touchStart.current = touch ? { x: touch.clientX, y: touch.clientY } : null;
  };
  const onTouchEnd = (event: TouchEvent) => {
    const start = touchStart.current;
    const touch = event.changedTouches[0];
    touchStart.current = null;
    if (!start || !touch) return;
    const dx = touch.clientX - start.x;
    const dy = touch.clientY - start.y;
    if (Math.abs(dx) <= Math.abs(dy) || Math.abs(dx) <= SWIPE_PX) return;
    if (dx < 0) advance();
    else if (current > 0) fadeTo((at) => Math.max(0, at - 1));
  };

  const preview = typeof record.preview === "string" ? record.preview : "";
  return (
    <div className="nimbrel-view nimbrel-view--slideshow" onTouchStart={onTouchStart} onTouchEnd={onTouchEnd}>
      <div
        className={visible ? "nimbrel-slide nimbrel-slide--visible" : "nimbrel-slide"}
        onClick={() => onSelectEntry(record)}
      >
        <div className="nimbrel-slide__year">{yearsAgoLabel(record.created)}</div>
        <div className="nimbrel-slide__date">{formatSlideDate(record.created)}</div>
        {photoUrl && (
          <div className="nimbrel-slide__photo-wrap">
            <img className="nimbrel-photo" src={photoUrl} alt="Memory photo" />
          </div>
        )}
        {preview !== "" && <p className="nimbrel-slide__preview">{preview}</p>}
      </div>
      {candidates.length > 1 && (
        <div className="nimbrel-dots">
          {candidates.map((meta, at) => (
            <button
              key={meta.id}
              type="button"
              aria-label={`Memory ${at + 1}`}
              className={at === current ? "nimbrel-dot nimbrel-dot--active" : "nimbrel-dot"}
              onClick={() => {
                if (at !== current) fadeTo(() => at);
              }}
            />
          ))}
        </div>
      )}
    </div>
  );
}
