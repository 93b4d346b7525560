// The highlight fill: records written before the index kept highlights get them, from their
// files, a moment after the journal opens. The list can change meanwhile, so the result is merged
// into the latest list rather than written as it was computed.
import { useEffect } from "react";
import type { DirHandle } from "../host/storage";
import type { IndexWriter } from "../journal/indexWriter";
import { backfillHighlights, type EntryMeta } from "../journal/journalIndex";
import type { AppPhase } from "./phase";

export const HIGHLIGHT_FILL_DELAY_MS = 1500;

export function useHighlightFill(
  phase: AppPhase,
  root: DirHandle | null,
  index: EntryMeta[],
  writer: () => IndexWriter | null,
): void {
  useEffect(() => {
    if (phase !== "ready" || !root || !index.some((meta) => !("highlights" in meta))) return undefined;
    let superseded = false;
    const timer = window.setTimeout(() => {
      backfillHighlights(root, index)
        .then(async (filled) => {
          const current = writer();
          if (!filled || superseded || !current) return;
          const byId = new Map(filled.map((meta) => [meta.id, meta.highlights]));
          await current.update((latest) =>
            latest.map((meta) => {
              if ("highlights" in meta) return meta;
              const highlights = byId.get(meta.id);
              return highlights ? { ...meta, highlights } : meta;
            }),
          );
        })
        .catch((error: unknown) => console.error("Highlights backfill failed:", error));
    }, HIGHLIGHT_FILL_DELAY_MS);
    return () => {
      superseded = true;
      window.clearTimeout(timer);
    };
  }, [phase, root, index, writer]);
}
