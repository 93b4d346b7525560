// Going from a line to its entry: read it, or watch it being written. On touch there are no hover
// controls, so a tap on a line that can be watched asks which, on a sheet. Either way counts as
// an opening of the line when engagement is on.
import { useRef, useState, type PointerEvent } from "react";
import type { DirHandle } from "../../host/storage";
import type { EntryMeta } from "../../journal/journalIndex";
import { listReplayFiles } from "../../journal/replayFiles";
import type { EngagementApi } from "../../reflect/useEngagement";
import type { ReflectionScriptItem } from "./reflectionScript";

export interface WatchSheet {
  meta: EntryMeta;
  text: string;
}

type PointerKind = "mouse" | "pen" | "touch";

export interface LineOpeningOptions {
  root: DirHandle;
  engagement: EngagementApi;
  engagementOn: boolean;
  findEntry: (date: string) => EntryMeta | null | undefined;
  onReadEntry: (meta: EntryMeta, line: string) => void;
  onWatchSentence?: (meta: EntryMeta, line: string) => void;
}

export interface LineOpening {
  /** The touch sheet's line, while the sheet is open. */
  sheet: WatchSheet | null;
  closeSheet: () => void;
  openLine: (meta: EntryMeta, text: string) => void;
  watchLine: (meta: EntryMeta, text: string) => void;
  onLinePointerDown: (event: PointerEvent) => void;
  onLineClick: (item: ReflectionScriptItem) => Promise<void>;
}

export function useLineOpening(options: LineOpeningOptions): LineOpening {
  const { root, engagement, engagementOn, findEntry, onReadEntry, onWatchSentence } = options;
  const [sheet, setSheet] = useState<WatchSheet | null>(null);
  const lastPointer = useRef<PointerKind>("mouse");

  const openLine = (meta: EntryMeta, text: string): void => {
    if (engagementOn) engagement.markOpened([text]);
    onReadEntry(meta, text);
  };

  const watchLine = (meta: EntryMeta, text: string): void => {
    if (!onWatchSentence) return;
    if (engagementOn) engagement.markOpened([text]);
    onWatchSentence(meta, text);
  };

  const onLinePointerDown = (event: PointerEvent): void => {
    const kind = event.pointerType;
    if (kind === "mouse" || kind === "pen" || kind === "touch") lastPointer.current = kind;
  };

  const onLineClick = async (item: ReflectionScriptItem): Promise<void> => {
    const meta = item.sourceDate ? findEntry(item.sourceDate) : null;
    if (!meta) return;
    if (lastPointer.current === "touch" && onWatchSentence && (await listReplayFiles(root, meta)).length > 0) {
      setSheet({ meta, text: item.text });
      return;
    }
    openLine(meta, item.text);
  };

  return { sheet, closeSheet: () => setSheet(null), openLine, watchLine, onLinePointerDown, onLineClick };
}
