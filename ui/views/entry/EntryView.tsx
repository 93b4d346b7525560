// One journal entry, read as prose or edited in place. The view loads the entry its index record
// names, then hands it to the surface, which holds both modes over one state.
import { useEffect, useState } from "react";
import { useStorage } from "../../context/StorageContext";
import type { Entry } from "../../journal/entryFormat";
import { listReplayFiles } from "../../journal/replayFiles";
import { loadEntry } from "./entryFiles";
import { EntrySurface } from "./EntrySurface";
import type { EntrySurfaceState, EntryViewProps } from "./entryTypes";

export type { ClickPlacement, EntrySurfaceState, EntryViewProps, HighlightPill } from "./entryTypes";


type Loaded = { filename: string; path: string; entry: Entry; hasReplays: boolean } | { filename: string; path: string; failed: true };

const NOT_LOADED: EntrySurfaceState = { editing: false, hasReplays: false, hasPhotos: false, hasNotes: false };

export function EntryView(props: EntryViewProps) {
  const { meta, onBack, onSurfaceState } = props;
  const { root } = useStorage();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const filename = meta.filename;
  const rootPath = root.dir.path;

  useEffect(() => {
    let stale = false;
    const record = meta;
    void (async () => {
      const replays = listReplayFiles(root, record).then(
        (names) => names.length > 0,
        () => false,
      );
      try {
        const entry = await loadEntry(root, record);
        const hasReplays = await replays;
        if (!stale) setLoaded({ filename: record.filename, path: root.dir.path, entry, hasReplays });
      } catch (error) {
        console.error("Failed to load entry:", error);
        if (!stale) setLoaded({ filename: record.filename, path: root.dir.path, failed: true });
      }
    })();
    return () => {
      stale = true;
    };
    // Loaded again only for another file or another journal; a fresher record of the same file
    // (a new preview after a save) leaves the open entry as it is.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [filename, rootPath]);

  const current = loaded && loaded.filename === filename && loaded.path === rootPath ? loaded : null;
  const showsSurface = !!current && !("failed" in current);

  useEffect(() => {
    if (!showsSurface) onSurfaceState?.(NOT_LOADED);
  }, [showsSurface, onSurfaceState]);

  if (!current) {
    return (
      <div className="entry-view">
        <div className="entry-view__loading">Loading…</div>
      </div>
    );
  }
  if ("failed" in current) {
    return (
      <div className="entry-view">
        <div className="entry-view__error">Failed to load entry.</div>
        <button type="button" className="entry-view__back" onClick={onBack}>
          ← Back
        </button>
      </div>
    );
  }
  return (
    <EntrySurface
      key={`${current.path}\n${current.filename}`}
      {...props}
      notesView={props.notesView ?? "inline"}
      initialEntry={current.entry}
      initialHasReplays={current.hasReplays}
    />
  );
}
