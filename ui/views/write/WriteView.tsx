// The capture screen for a new entry. The draft belongs to the App root: this view shows it in the
// editor, reports every change back, saves it a second after the last change, takes photos from
// the file chooser and the clipboard, and ends with Done, which saves, closes the writing session
// and hands control back.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useStorage } from "../../context/StorageContext";
import { onModalClosed } from "../../host/modalLayer";
import { WriteArea, type WriteAreaHandle } from "../../editor/WriteArea";
import { useReplayRecorder } from "../../editor/useReplayRecorder";
import { nowLocalIso, type Entry } from "../../journal/entryFormat";
import { entryRecordPath } from "../../journal/entryFiles";
import { referencedPhotos } from "../../journal/photos";
import { useLatest } from "../../react/useLatest";
import { PhotoDrawer } from "../editing/PhotoDrawer";
import { PhotoFileInput } from "../editing/PhotoFileInput";
import { useKeyClaim } from "../../react/useKeyClaim";
import { usePhotoEditing } from "../editing/usePhotoEditing";
import { editorCommands, useViewCommands } from "../editing/useViewCommands";
import { useWritingMenu } from "../editing/useWritingMenu";
import { PhotoDateOfferBar } from "./PhotoDateOffer";
import { useDraftSaves, type DraftSource } from "./useDraftSaves";
import { usePhotoDateOffer } from "./usePhotoDateOffer";
import { useWriteChrome } from "./useWriteChrome";
import { WriteHeader } from "./WriteHeader";
import { writeKeyEffect } from "./writeKeys";
import type { WriteViewProps } from "./writeTypes";

export type { WriteViewProps } from "./writeTypes";

const NOTHING_PLACED: ReadonlySet<string> = new Set();

export function WriteView(props: WriteViewProps) {
  const { draft, filename, pendingPhotos } = props;
  const { root, index, updateIndex } = useStorage();

  const [dateEditing, setDateEditing] = useState(false);

  const areaRef = useRef<WriteAreaHandle>(null);

  // The newest values, for saves, Done and the photo handlers that finish after later renders.
  const newest = useLatest<DraftSource>({ props, index, root });
  const changeDraft = useCallback((change: (current: Entry) => Entry) => {
    const now = newest().props;
    now.onDraftChange(change(now.draft));
  }, [newest]);

  const entryPath = entryRecordPath(filename);
  const location = useMemo(() => ({ filename: entryPath }), [entryPath]);
  // The session's initial text is the body at mount; later bodies reach it through its input feed.
  const [initialBody] = useState(draft.body);
  const replay = useReplayRecorder(location, initialBody);
  const binding = useLatest(replay);
  // The editor takes its recording in a holder; the binding stays the same for the mount.
  const replayRef = useMemo(() => ({ current: replay }), [replay]);

  const saves = useDraftSaves(props, newest, binding, updateIndex);
  const { doneWriting } = saves;
  const photoCount = draft.photos.length + pendingPhotos.length;
  const menu = useWritingMenu(photoCount);
  const { menuOpen, setMenuOpen, drawerOpen, setDrawerOpen } = menu;
  const offer = usePhotoDateOffer(
    () => newest().props.draft,
    (next) => newest().props.onDraftChange(next),
  );
  const chrome = useWriteChrome(menuOpen || drawerOpen || offer.date !== null || dateEditing);

  const photos = usePhotoEditing({
    root,
    path: entryPath,
    photos: draft.photos,
    pendingPhotos,
    entry: () => newest().props.draft,
    pending: () => newest().props.pendingPhotos,
    changeEntry: changeDraft,
    addPending: (batch) => newest().props.onPhotosAdded(batch),
    setPending: (list) => newest().props.onPendingPhotosSet(list),
    replay: binding,
    editor: () => areaRef.current,
  });

  const onChosenFiles = async (files: File[]) => {
    if (await photos.addFiles(files)) await offer.offerFrom(files);
  };

  const drawerShown = drawerOpen && photoCount > 0;
  // Only the drawer shows which photos are placed: with it closed, a keystroke scans nothing.
  const placed = useMemo(
    () =>
      drawerShown
        ? referencedPhotos(draft.body, [...draft.photos, ...pendingPhotos.map((photo) => photo.filename)])
        : NOTHING_PLACED,
    [drawerShown, draft.body, draft.photos, pendingPhotos],
  );

  useKeyClaim((event) => {
    const answer = writeKeyEffect(event, { menuOpen, drawerOpen, offerShown: offer.date !== null, dateEditing });
    if (!answer) return false;
    if (answer.chord) event.preventDefault();
    if (answer.effect === "close-menu") setMenuOpen(false);
    else if (answer.effect === "close-drawer") setDrawerOpen(false);
    else if (answer.effect === "decline-offer") offer.answer(false);
    else void doneWriting();
    return true;
  });

  useViewCommands(() => ({
    ...editorCommands(() => areaRef.current),
    "entry.read": () => void doneWriting(),
    "entry.photos": menu.openChooser,
    "entry.date": () => {
      setMenuOpen(false);
      chrome.show();
      setDateEditing(true);
    },
    "entry.photos-drawer": () => setDrawerOpen((open) => !open),
  }));

  // The caret goes to the end of the text once the first render is on screen, and again when a
  // dialog that held the page (the first-run card) is answered: typing goes on into the draft.
  useEffect(() => {
    const focusAtEnd = () => {
      const textarea = areaRef.current?.textarea();
      if (!textarea) return;
      textarea.focus();
      const end = textarea.value.length;
      textarea.setSelectionRange(end, end);
    };
    focusAtEnd();
    return onModalClosed(focusAtEnd);
  }, []);

  const onAreaKeyDown = (event: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Alt" && event.key !== "Escape") chrome.hide();
  };

  return (
    <div className="write-view">
      <WriteHeader
        date={{
          iso: draft.created,
          editing: dateEditing,
          onEditing: setDateEditing,
          onCommit: (iso) => changeDraft((current) => ({ ...current, created: iso, modified: nowLocalIso() })),
        }}
        saves={saves}
        menuOpen={menuOpen}
        onMenuOpen={setMenuOpen}
        photoItems={menu.photoItems}
        onDone={() => void doneWriting()}
        onPointerEnter={chrome.show}
        onFocus={chrome.show}
      />
      {offer.date && <PhotoDateOfferBar date={offer.date} onAnswer={offer.answer} />}
      <WriteArea
        ref={areaRef}
        body={draft.body}
        onBodyChange={(body) => changeDraft((current) => ({ ...current, body, modified: nowLocalIso() }))}
        replayRef={replayRef}
        onImageFiles={(files) => void photos.addFiles(files)}
        onKeyDown={onAreaKeyDown}
        onInput={chrome.hide}
        onBlur={chrome.show}
      />
      <PhotoFileInput inputRef={menu.chooserRef} onFiles={(files) => void onChosenFiles(files)} />
      {drawerShown && (
        <PhotoDrawer
          saved={draft.photos.map((name) => ({ name, url: photos.urls.saved.get(name) }))}
          pending={pendingPhotos.map((photo) => ({ photo, url: photos.urls.pending.get(photo) }))}
          placed={placed}
          onPlace={(name) => areaRef.current?.placeImageRefs([name])}
          failure={photos.removalFailure}
          onRemoveSaved={(name) => void photos.removeSaved(name)}
          onRemovePending={photos.removePending}
          onClose={() => setDrawerOpen(false)}
        />
      )}
    </div>
  );
}
