// The offer of a chosen photo's capture date as the draft's date: made after photos are chosen
// from the file chooser, unless the draft already had its answer, with the first chosen file that
// tells a date. Either answer is kept in the draft, so the offer is never made for it again.
import { useCallback, useRef, useState } from "react";
import { toLocalIso, type Entry } from "../../journal/entryFormat";
import { readExifDate } from "../../journal/photos";
import { useLatest } from "../../react/useLatest";

export interface PhotoDateOffer {
  /** The date offered, or none. */
  date: Date | null;
  offerFrom: (files: readonly File[]) => Promise<void>;
  /** Takes the offered date as the entry's date, or declines it; nothing when none is offered. */
  answer: (accept: boolean) => void;
}

/** `draft`: the newest draft; `onDraftChange`: replaces it. */
export function usePhotoDateOffer(draft: () => Entry, onDraftChange: (draft: Entry) => void): PhotoDateOffer {
  const [date, setDate] = useState<Date | null>(null);
  const offered = useRef<Date | null>(null);
  const ports = useLatest({ draft, onDraftChange });

  const offer = (next: Date | null) => {
    offered.current = next;
    setDate(next);
  };

  const offerFrom = useCallback(async (files: readonly File[]) => {
    if (ports().draft().photo_date_extracted) return;
    for (const file of files) {
      const found = await readExifDate(file);
      if (found) {
        offer(found);
        return;
      }
    }
  }, [ports]);

  const answer = useCallback((accept: boolean) => {
    const taken = offered.current;
    offer(null);
    if (!taken) return;
    const current = ports().draft();
    ports().onDraftChange(
      accept ? { ...current, created: toLocalIso(taken), photo_date_extracted: true } : { ...current, photo_date_extracted: true },
    );
  }, [ports]);

  return { date, offerFrom, answer };
}
