// The capture screen for a new entry. The draft belongs to the App root: this view shows it in the
// editor, reports every change back, saves it a second after the last change, takes photos from
// the file chooser and the clipboard, and ends with Done, which saves, closes the writing session
// and hands control back.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useStorage } from "../../context/StorageContext";
import { Dateline } from "../../editor/Dateline";
import { WriteArea, type WriteAreaHandle } from "../../editor/WriteArea";
import { useReplayRecorder } from "../../editor/useReplayRecorder";
import { dirExists, openDir } from "../../host/storage";
import { dateFromFilename, nowLocalIso, toLocalIso, type Entry } from "../../journal/entryFormat";
import { ENTRIES_DIR, freeEntryFilename } from "../../journal/journalIndex";
import { readExifDate, referencedPhotos, type PendingPhoto } from "../../journal/photos";
import { saveEntry } from "../editing/entrySave";
import { useKeyClaim } from "../editing/useKeyClaim";
import { editorCommands, useViewCommands } from "../editing/useViewCommands";
import { DRAG_REGION } from "../editing/dragRegion";
import { MoreActionsMenu } from "../editing/MoreActionsMenu";
import { PhotoDrawer } from "../editing/PhotoDrawer";
import { PhotoMenuItems } from "../editing/PhotoMenuItems";
import { ensureJournalFolder } from "../editing/useAutosave";
import { useEntrySaves } from "../editing/useEntrySaves";
import { usePhotoEditing } from "../editing/usePhotoEditing";
import { draftHasContent } from "./draftState";
import { useWriteChrome } from "./useWriteChrome";
import { writeKeyEffect } from "./writeKeys";

export interface WriteViewProps {
  draft: Entry;
  filename: string;
  pendingPhotos: PendingPhoto[];
  onDraftChange: (draft: Entry) => void;
  onPhotosAdded: (photos: PendingPhoto[]) => void;
  /** The pending photos named here were written; the draft's photos become `photos`. */
  onPhotosSaved: (photos: string[]) => void;
  onPendingPhotosSet: (photos: PendingPhoto[]) => void;
  onDone: () => void;
  /**
   * The draft's file name was taken by another entry file by the time of its first save (two
   * entries begun in the same second); the draft moves to this free name.
   */
  onFilenameChange?: (filename: string) => void;
  /** An autosave failed with this message; the draft stays in the editor. */
  onSaveFailed?: (message: string) => void;
}

const NOTHING_PLACED: ReadonlySet<string> = new Set();

const PHOTO_DATE_FORMAT = new Intl.DateTimeFormat("en-GB", { day: "numeric", month: "long", year: "numeric" });

export function WriteView(props: WriteViewProps) {
  const { draft, filename, pendingPhotos } = props;
  const { root, index, updateIndex } = useStorage();

  const [menuOpen, setMenuOpen] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [dateEditing, setDateEditing] = useState(false);
  const [offeredDate, setOfferedDate] = useState<Date | null>(null);

  const areaRef = useRef<WriteAreaHandle>(null);
  const fileInputRef = useRef<HTMLInputElement>(null);

  // The newest values, for saves, Done and the photo handlers that finish after later renders.
  const latest = useRef({ props, index, root });
  useEffect(() => {
    latest.current = { props, index, root };
  });
  // Whether this draft's file exists: set by the first successful save; the index tells for a
  // draft saved before the view was last shown.
  const written = useRef(false);

  const year = filename.slice(0, 4);
  const entryPath = `${year}/${filename}`;
  const location = useMemo(() => ({ filename: entryPath }), [entryPath]);
  // The session's initial text is the body at mount; later bodies reach it through its input feed.
  const [initialBody] = useState(draft.body);
  const replay = useReplayRecorder(location, initialBody);
  const replayRef = useRef(replay);
  useEffect(() => {
    replayRef.current = replay;
  }, [replay]);

  const overlayOpen = menuOpen || drawerOpen || offeredDate !== null || dateEditing;
  const chrome = useWriteChrome(overlayOpen);

  const writeDraft = useCallback(async () => {
    const { props: now, index: heldIndex, root: journal } = latest.current;
    const wasWritten = written.current || heldIndex.some((meta) => meta.id === now.draft.id);
    // A blank draft is written only once it has a file: emptying a saved draft must reach the
    // file, or the text the user erased would stay in the journal.
    if (!draftHasContent(now) && !wasWritten) return;
    let name = now.filename;
    if (!wasWritten) {
      // A free name is looked for only in a journal folder that is still there.
      await ensureJournalFolder(journal);
      const yearDir = await openDir(journal, ENTRIES_DIR, name.slice(0, 4));
      if (await dirExists(yearDir, name)) {
        name = await freeEntryFilename(journal, dateFromFilename(name) ?? now.draft.created);
        now.onFilenameChange?.(name);
      }
    }
    await saveEntry(journal, updateIndex, { filename: `${name.slice(0, 4)}/${name}` }, now.draft, now.pendingPhotos, {
      photosWritten: (saved) => now.onPhotosSaved(saved.entry.photos),
      fileWritten: () => {
        written.current = true;
      },
    });
    await replayRef.current.flush();
  }, [updateIndex]);

  const saves = useEntrySaves(entryPath, writeDraft, [draft.body, draft.modified, pendingPhotos.length]);
  const { saveNow } = saves;
  useEffect(() => {
    if (saves.error !== null) latest.current.props.onSaveFailed?.(saves.error);
  }, [saves.error]);

  const doneWriting = useCallback(async () => {
    const { props: now } = latest.current;
    if (draftHasContent(now) || written.current) {
      try {
        await saveNow();
      } catch {
        // The view stays open with the draft; the autosave's badge tells of save failures.
        return;
      }
    }
    await replayRef.current.commit("done");
    latest.current.props.onDone();
  }, [saveNow]);

  // Photos -----------------------------------------------------------------------------------

  const photos = usePhotoEditing({
    root,
    path: entryPath,
    photos: draft.photos,
    pendingPhotos,
    entry: () => latest.current.props.draft,
    pending: () => latest.current.props.pendingPhotos,
    changeEntry: (change) => latest.current.props.onDraftChange(change(latest.current.props.draft)),
    addPending: (batch) => latest.current.props.onPhotosAdded(batch),
    setPending: (list) => latest.current.props.onPendingPhotosSet(list),
    replay: () => replayRef.current,
    editor: () => areaRef.current,
  });

  const onChosenFiles = async (input: HTMLInputElement) => {
    const files = input.files ? Array.from(input.files) : [];
    input.value = "";
    if (!(await photos.addFiles(files))) return;
    if (latest.current.props.draft.photo_date_extracted) return;
    for (const file of files) {
      const date = await readExifDate(file);
      if (date) {
        setOfferedDate(date);
        return;
      }
    }
  };

  const openFileChooser = useCallback(() => {
    setMenuOpen(false);
    fileInputRef.current?.click();
  }, []);

  const answerPhotoDate = useCallback((accept: boolean) => {
    setOfferedDate((date) => {
      const current = latest.current.props.draft;
      if (date) {
        latest.current.props.onDraftChange(
          accept
            ? { ...current, created: toLocalIso(date), photo_date_extracted: true }
            : { ...current, photo_date_extracted: true },
        );
      }
      return null;
    });
  }, []);

  const photoCount = draft.photos.length + pendingPhotos.length;
  const hasPhotos = photoCount > 0;
  const drawerShown = drawerOpen && hasPhotos;
  // Only the drawer shows which photos are placed: with it closed, a keystroke scans nothing.
  const placed = useMemo(
    () =>
      drawerShown
        ? referencedPhotos(draft.body, [...draft.photos, ...pendingPhotos.map((photo) => photo.filename)])
        : NOTHING_PLACED,
    [drawerShown, draft.body, draft.photos, pendingPhotos],
  );

  // Keys and commands --------------------------------------------------------------------------

  const chromeRef = useRef(chrome);
  useEffect(() => {
    chromeRef.current = chrome;
  });

  useKeyClaim((event) => {
    const answer = writeKeyEffect(event, { menuOpen, drawerOpen, offerShown: offeredDate !== null, dateEditing });
    if (!answer) return false;
    if (answer.chord) event.preventDefault();
    if (answer.effect === "close-menu") setMenuOpen(false);
    else if (answer.effect === "close-drawer") setDrawerOpen(false);
    else if (answer.effect === "decline-offer") answerPhotoDate(false);
    else void doneWriting();
    return true;
  });

  useViewCommands(() => ({
    ...editorCommands(() => areaRef.current),
    "entry.read": () => void doneWriting(),
    "entry.photos": openFileChooser,
    "entry.date": () => {
      setMenuOpen(false);
      chromeRef.current.show();
      setDateEditing(true);
    },
    "entry.photos-drawer": () => setDrawerOpen((open) => !open),
  }));

  // The caret goes to the end of the text once the first render is on screen.
  useEffect(() => {
    const textarea = areaRef.current?.textarea();
    if (!textarea) return;
    textarea.focus();
    const end = textarea.value.length;
    textarea.setSelectionRange(end, end);
  }, []);

  const onAreaKeyDown = (event: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Alt" && event.key !== "Escape") chrome.hide();
  };

  return (
    <div className="write-view">
      <header className="write-view__header" {...DRAG_REGION} onPointerEnter={chrome.show}>
        <Dateline
          iso={draft.created}
          editing={dateEditing}
          onStart={() => setDateEditing(true)}
          onClose={() => setDateEditing(false)}
          onCommit={(iso) =>
            latest.current.props.onDraftChange({ ...latest.current.props.draft, created: iso, modified: nowLocalIso() })
          }
          className="write-view__date"
        />
        <div className="write-view__status">
          {saves.saving && (
            <span className="write-view__saving" {...DRAG_REGION}>
              Saving…
            </span>
          )}
          {saves.error !== null && (
            <span className="write-view__error" title={saves.error} {...DRAG_REGION}>
              !
            </span>
          )}
          <MoreActionsMenu open={menuOpen} onToggle={() => setMenuOpen((open) => !open)} onClose={() => setMenuOpen(false)}>
            <PhotoMenuItems
              photoCount={photoCount}
              drawerOpen={drawerOpen}
              onAddPhotos={openFileChooser}
              onToggleDrawer={() => {
                setMenuOpen(false);
                setDrawerOpen((open) => !open);
              }}
            />
            <div className="entry-view__menu-note">ctrl+V pastes photos at the caret</div>
          </MoreActionsMenu>
        </div>
        <button
          type="button"
          className="write-view__done"
          aria-label="Read entry"
          title="Done — read the entry (ctrl+E or esc)"
          onClick={() => void doneWriting()}
        >
          Read
        </button>
      </header>
      {offeredDate && (
        <div className="exif-prompt">
          <span className="exif-prompt__text">
            {`Photos taken ${PHOTO_DATE_FORMAT.format(offeredDate)} — use as entry date?`}
          </span>
          <button type="button" className="exif-prompt__btn exif-prompt__btn--yes" onClick={() => answerPhotoDate(true)}>
            Yes
          </button>
          <button type="button" className="exif-prompt__btn" onClick={() => answerPhotoDate(false)}>
            No
          </button>
        </div>
      )}
      <WriteArea
        ref={areaRef}
        body={draft.body}
        onBodyChange={(body) =>
          latest.current.props.onDraftChange({ ...latest.current.props.draft, body, modified: nowLocalIso() })
        }
        replayRef={replayRef}
        onImageFiles={(files) => void photos.addFiles(files)}
        onKeyDown={onAreaKeyDown}
        onInput={chrome.hide}
        onBlur={chrome.show}
      />
      <input
        ref={fileInputRef}
        type="file"
        accept="image/*"
        multiple
        hidden
        onChange={(event) => void onChosenFiles(event.currentTarget)}
      />
      {drawerShown && (
        <PhotoDrawer
          saved={draft.photos.map((name) => ({ name, url: photos.urls.saved.get(name) }))}
          pending={pendingPhotos.map((photo) => ({ photo, url: photos.urls.pending.get(photo) }))}
          placed={placed}
          onPlace={(name) => areaRef.current?.placeImageRefs([name])}
          onRemoveSaved={(name) => void photos.removeSaved(name)}
          onRemovePending={photos.removePending}
          onClose={() => setDrawerOpen(false)}
        />
      )}
    </div>
  );
}
