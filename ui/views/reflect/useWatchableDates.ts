// Which lines can be watched being written: the dates of the script's lines whose entries have a
// replay. Only looked up when the view offers watching at all.
import { useEffect, useState } from "react";
import type { DirHandle } from "../../host/storage";
import type { EntryMeta } from "../../journal/journalIndex";
import { listReplayFiles } from "../../journal/replayFiles";
import type { ReflectionScriptItem } from "./reflectionScript";

export function useWatchableDates(
  root: DirHandle,
  script: readonly ReflectionScriptItem[],
  findEntry: (date: string) => EntryMeta | null | undefined,
  onWatchSentence: ((meta: EntryMeta, line: string) => void) | undefined,
): ReadonlySet<string> {
  const [replayDates, setReplayDates] = useState<ReadonlySet<string>>(() => new Set());

  useEffect(() => {
    if (!onWatchSentence) return;
    let current = true;
    const dates = [...new Set(script.map((item) => item.sourceDate ?? ""))].filter((date) => date !== "");
    void Promise.all(
      dates.map(async (date) => {
        const meta = findEntry(date);
        if (!meta) return null;
        return (await listReplayFiles(root, meta)).length > 0 ? date : null;
      }),
    ).then((found) => {
      if (current) setReplayDates(new Set(found.filter((date): date is string => date !== null)));
    });
    return () => {
      current = false;
    };
  }, [root, script, findEntry, onWatchSentence]);

  return replayDates;
}
