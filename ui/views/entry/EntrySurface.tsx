// A loaded entry in its two modes: reading (rendered prose, the highlight pill, the flash of a
// sentence, the photo plate) and editing (the editor at the spot the user clicked). One state
// serves both, and one autosave writes whatever changed in either: this component owns it and
// composes the hooks and parts that act on it.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useStorage } from "../../context/StorageContext";
import type { ReplayBinding } from "../../editor/useReplayRecorder";
import type { WriteAreaHandle } from "../../editor/WriteArea";
import { nowLocalIso, type Entry } from "../../journal/entryFormat";
import { noteReferences } from "../../journal/notes";
import { referencedPhotos } from "../../journal/photos";
import { useNotePeek } from "../../reading/NotePeek";
import { planReading, type ReadingPlan } from "../../reading/partedReading";
import { useLatest } from "../../react/useLatest";
import { PhotoFileInput } from "../editing/PhotoFileInput";
import { useWritingMenu } from "../editing/useWritingMenu";
import type { PhotoUrls } from "../editing/usePhotoUrls";
import { AskedDeletion } from "./DeleteQuestion";
import { EntryEditing } from "./EntryEditing";
import { EntryMenu } from "./EntryMenu";
import { EntryPhotoDrawer } from "./EntryPhotoDrawer";
import { EntryReading } from "./EntryReading";
import type { ClickPlacement, EntryViewProps, ShownPhotos } from "./entryTypes";
import { Lightbox } from "./Lightbox";
import { PhotoPlate } from "./PhotoPlate";
import { useCaretPlacement } from "./useCaretPlacement";
import { useEntryControls } from "./useEntryControls";
import { useEntryDeletion } from "./useEntryDeletion";
import { useEntryDocument } from "./useEntryDocument";
import { useHighlightPill } from "./useHighlightPill";
import { usePartedReading } from "./usePartedReading";
import { useReadingChrome } from "./useReadingChrome";
import { useReadingClicks } from "./useReadingClicks";
import { useSentenceFlash } from "./useSentenceFlash";
import { useWritingChrome } from "./useWritingChrome";

export interface EntrySurfaceProps extends EntryViewProps {
  notesView: "inline" | "traditional";
  initialEntry: Entry;
  initialHasReplays: boolean;
}

/** What the reading surface shows of a body: photos at their addresses, notes inline or as footnotes. */
function readingPlan(body: string, urls: Pick<PhotoUrls, "saved" | "pending">, notesView: EntrySurfaceProps["notesView"]): ReadingPlan {
  const addresses = new Map<string, string>(urls.saved);
  for (const [photo, url] of urls.pending) addresses.set(photo.filename, url);
  return planReading(body, addresses, notesView);
}

/** Tells the root what the command context needs of the view, whenever any of it changes. */
function useSurfaceReport(
  report: EntrySurfaceProps["onSurfaceState"],
  editing: boolean,
  hasReplays: boolean,
  photoCount: number,
  body: string,
): void {
  const hasNotes = useMemo(() => noteReferences(body).length > 0, [body]);
  useEffect(() => {
    report?.({ editing, hasReplays, hasPhotos: photoCount > 0, hasNotes });
  }, [report, editing, hasReplays, photoCount, hasNotes]);
}

export function EntrySurface(props: EntrySurfaceProps) {
  const { meta, onBack, onWatchReplay, onSurfaceState, notesView } = props;
  const { root, updateIndex } = useStorage();

  const [editing, setEditing] = useState(false);
  const [hasReplays, setHasReplays] = useState(props.initialHasReplays);
  const [lightbox, setLightbox] = useState<string | null>(null);
  const [dateEditing, setDateEditing] = useState(false);

  const contentRef = useRef<HTMLDivElement>(null);
  const writeAreaRef = useRef<WriteAreaHandle>(null);
  const bindRef = useRef<ReplayBinding | null>(null);
  const editingNow = useLatest(editing);

  const doc = useEntryDocument({
    root,
    updateIndex,
    meta,
    initialEntry: props.initialEntry,
    bindRef,
    // Photos added while reading go to the plate; only the editor places references.
    editor: useCallback(() => (editingNow() ? writeAreaRef.current : null), [editingNow]),
  });
  const { entry, pending, photos } = doc;
  const deletion = useEntryDeletion({
    root,
    updateIndex,
    meta: doc.meta,
    document: doc,
    bindRef,
    onBack,
    onReplaysDeleted: () => setHasReplays(false),
  });

  const notePeek = useNotePeek();
  const pill = useHighlightPill(!editing, contentRef, doc);
  const caret = useCaretPlacement(editing, writeAreaRef);

  // Only the reading surface shows it: while editing, a keystroke must not render the whole entry.
  // A large entry is shown in parts; the sentence asked for is looked for once all are in.
  const plan = useMemo(
    () => (editing ? null : readingPlan(entry.body, photos.urls, notesView)),
    [editing, entry.body, photos.urls, notesView],
  );
  const html = plan?.firstHtml ?? "";
  const allShown = usePartedReading(contentRef, plan);
  useSentenceFlash(props.flashSentence, !editing && allShown, contentRef, html, props.onFlashHandled);
  const photoCount = entry.photos.length + pending.length;
  useSurfaceReport(onSurfaceState, editing, hasReplays, photoCount, entry.body);
  const menu = useWritingMenu(photoCount);
  const { menuOpen, setMenuOpen, closeMenu, drawerOpen, setDrawerOpen } = menu;

  const { close: closePill } = pill;
  const { recordPlacement } = caret;
  const enterEdit = useCallback(
    (placement: ClickPlacement | null) => {
      recordPlacement(placement);
      closePill();
      setMenuOpen(false);
      setDrawerOpen(false);
      setDateEditing(false);
      setEditing(true);
    },
    [recordPlacement, closePill, setMenuOpen, setDrawerOpen],
  );
  const leaveEdit = useCallback(() => {
    setEditing(false);
    setDrawerOpen(false);
  }, [setDrawerOpen]);

  const onScrolled = useCallback(() => {
    closePill();
    notePeek.clear();
  }, [closePill, notePeek]);
  const reading = useReadingChrome({ active: !editing, dateEditing, menuOpen, closeMenu, onScrolled });
  const renderLayer = useCallback(() => writeAreaRef.current?.render() ?? null, []);
  const writing = useWritingChrome({ active: editing, menuOpen, dateEditing, renderLayer });

  useEntryControls({
    editing,
    menuOpen,
    dateEditing,
    lightboxOpen: lightbox !== null,
    pillShown: pill.pill !== null,
    drawerOpen,
    hasReplays,
    deletion,
    area: writeAreaRef,
    onBack,
    onWatchReplay,
    enterEdit,
    leaveEdit,
    openChooser: menu.openChooser,
    showTopbar: reading.show,
    setMenuOpen,
    setDrawerOpen,
    setDateEditing,
    closePill,
    closeLightbox: () => setLightbox(null),
  });

  const clicks = useReadingClicks({
    content: contentRef,
    body: () => doc.newest().body,
    enterEdit,
    openLightbox: setLightbox,
    hoverNote: notePeek.hover,
  });

  const date = {
    iso: entry.created,
    editing: dateEditing,
    onEditing: setDateEditing,
    onCommit: (iso: string) => doc.updateEntry((current) => ({ ...current, created: iso, modified: nowLocalIso() })),
  };
  const shown: ShownPhotos = {
    photos: entry.photos,
    pending,
    urls: photos.urls,
    placed: referencedPhotos(entry.body, [...entry.photos, ...pending.map((photo) => photo.filename)]),
  };
  // What both screens show alike.
  const screen = {
    date,
    onBack,
    menu: (
      <EntryMenu
        open={menuOpen}
        onOpen={setMenuOpen}
        editing={editing}
        photoItems={menu.photoItems}
        hasReplays={hasReplays}
        onWatchReplay={onWatchReplay}
        onAskDeleteReplays={() => deletion.setReplaysQuestion("confirm")}
        onAskDeleteEntry={() => deletion.setEntryQuestion("confirm")}
      />
    ),
    fileInput: <PhotoFileInput inputRef={menu.chooserRef} onFiles={(files) => void photos.addFiles(files)} />,
    question: <AskedDeletion deletion={deletion} created={entry.created} />,
    lightbox: lightbox ? <Lightbox src={lightbox} onClose={() => setLightbox(null)} /> : null,
  };

  if (editing) {
    return (
      <EntryEditing
        {...screen}
        filename={meta.filename}
        body={entry.body}
        saves={doc}
        onRead={leaveEdit}
        chrome={writing}
        areaRef={writeAreaRef}
        bindRef={bindRef}
        onBodyChange={(next) => doc.updateEntry((current) => ({ ...current, body: next, modified: nowLocalIso() }))}
        onImageFiles={(files) => void photos.addFiles(files)}
        caret={caret}
        drawer={
          drawerOpen && (
            <EntryPhotoDrawer
              {...shown}
              onPlace={(name) => writeAreaRef.current?.placeImageRefs([name])}
              failure={photos.removalFailure}
              onRemoveSaved={(name) => void photos.removeSaved(name)}
              onRemovePending={photos.removePending}
              onClose={() => setDrawerOpen(false)}
            />
          )
        }
      />
    );
  }

  return (
    <EntryReading
      {...screen}
      chrome={reading}
      contentRef={contentRef}
      html={html}
      clicks={clicks}
      onContentContextMenu={pill.onContextMenu}
      onContentLeave={() => notePeek.hover(null)}
      plate={<PhotoPlate {...shown} onOpen={setLightbox} />}
      pill={pill.pill}
      onPill={(target) => void pill.apply(target)}
      peek={notePeek.peek}
    />
  );
}
