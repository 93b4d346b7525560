// The adoption of unlisted entry files, after the first view: once the journal is shown this lists
// the year folders for files no record names, reads them a batch at a time and writes their
// records into the index in one change. Its progress is what the page shows meanwhile; a journal
// switched or closed before the end ends it, and the next opening lists what is still unlisted.
import { useEffect, useState } from "react";
import type { DirHandle } from "../host/storage";
import type { IndexWriter } from "../journal/indexWriter";
import { ADOPTED_QUIETLY_UP_TO, readUnlistedRecords, stillUnlistedRecords, unlistedEntryFiles } from "./adoptUnlistedEntries";
import type { AppPhase } from "./phase";

/** The adoption an opening leaves for after the first view, with the journal it belongs to. */
export interface AdoptionJob {
  root: DirHandle;
  writer: IndexWriter;
  /** The unlisted files, or null when the year folders are still to be listed for them. */
  files: readonly string[] | null;
}

export interface AdoptionProgress {
  done: number;
  total: number;
}

// Long enough for the first view to paint before the reads begin.
export const ADOPTION_DELAY_MS = 300;

export function adoptionText(progress: AdoptionProgress): string {
  const count = (n: number) => n.toLocaleString("en-US");
  return `Indexing ${count(progress.done)} of ${count(progress.total)} entries…`;
}

/** Runs the job while its journal is open and ready; answers its progress until it is done. */
export function useAdoption(
  phase: AppPhase,
  job: AdoptionJob | null,
  installed: () => IndexWriter | null,
): AdoptionProgress | null {
  const [progress, setProgress] = useState<(AdoptionProgress & { job: AdoptionJob }) | null>(null);
  const [finished, setFinished] = useState<AdoptionJob | null>(null);

  useEffect(() => {
    if (phase !== "ready" || !job || finished === job) return undefined;
    let cancelled = false;
    const stale = () => cancelled || installed() !== job.writer;
    const timer = window.setTimeout(() => {
      void (async () => {
        try {
          const files = job.files ?? (await unlistedEntryFiles(job.root, job.writer.current()));
          if (stale()) return;
          const told = files.length > ADOPTED_QUIETLY_UP_TO;
          if (told) setProgress({ job, done: 0, total: files.length });
          const records = await readUnlistedRecords(job.root, job.writer.current(), files, {
            progress: (done, total) => told && !stale() && setProgress({ job, done, total }),
            cancelled: stale,
          });
          if (records === null || stale()) return;
          // Nothing to list writes nothing: most starts find every file listed.
          if (records.length > 0) {
            await job.writer.update(stillUnlistedRecords(records)).catch((error: unknown) => {
              console.error("[index] could not write the adopted entries", error);
            });
          }
        } catch (error) {
          console.error("[index] adopting the unlisted entries failed", error);
        }
        if (cancelled) return;
        setFinished(job);
      })();
    }, ADOPTION_DELAY_MS);
    return () => {
      cancelled = true;
      window.clearTimeout(timer);
    };
  }, [phase, job, finished, installed]);

  if (!job || finished === job || phase !== "ready") return null;
  if (progress?.job === job) return { done: progress.done, total: progress.total };
  return job.files && job.files.length > ADOPTED_QUIETLY_UP_TO ? { done: 0, total: job.files.length } : null;
}
