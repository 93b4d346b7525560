// A loaded entry in its two modes: reading (rendered prose, the highlight pill, the flash of a
// sentence, the photo plate) and editing (the editor at the spot the user clicked). One state
// serves both, and one autosave writes whatever changed in either.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { ChevronLeft } from "lucide-react";
import { useStorage } from "../../context/StorageContext";
import { Dateline } from "../../editor/Dateline";
import { caretTop } from "../../editor/caretGeometry";
import { applySelection, caretSelection, selectionFocus, type SelectionRange } from "../../editor/selection";
import { textareaOffsetAtPoint } from "../../editor/textareaOffsetAtPoint";
import { BoundReplayRecorder, type ReplayBinding } from "../../editor/useReplayRecorder";
import { WriteArea, type WriteAreaHandle } from "../../editor/WriteArea";
import { showWriteChrome } from "../../host/desktopChrome";
import { openAddress } from "../../host/opener";
import { shownName } from "../../host/storage";
import { nowLocalIso, serializeEntry, type Entry } from "../../journal/entryFormat";
import { contextAtPoint, highlightAround, locateContext } from "../../journal/foldMap";
import { noteDefinitions, noteReferences, notesInOrder } from "../../journal/notes";
import { patchEntryInIndex } from "../../journal/patchEntry";
import { referencedPhotos, resolveImageTargets, type PendingPhoto } from "../../journal/photos";
import { deleteReplays } from "../../journal/replayFiles";
import { renderEntryHtml } from "../../reading/markdownRenderer";
import { NotePeek, useNotePeek } from "../../reading/NotePeek";
import { renderInlineNotes, renderTraditionalFootnotes } from "../../reading/noteRendering";
import { DRAG_REGION } from "../editing/dragRegion";
import { MoreActionsMenu } from "../editing/MoreActionsMenu";
import { PhotoDrawer } from "../editing/PhotoDrawer";
import { PhotoMenuItems } from "../editing/PhotoMenuItems";
import { saveEntry, withoutWritten, withWrittenPhotos } from "../editing/entrySave";
import { inEntrySaveTurn } from "../editing/useAutosave";
import { useEntrySaves } from "../editing/useEntrySaves";
import { usePhotoEditing } from "../editing/usePhotoEditing";
import { useKeyClaim } from "../editing/useKeyClaim";
import { editorCommands, useViewCommands } from "../editing/useViewCommands";
import { entryDateTimeLabel } from "./entryDates";
import { entryKeyEffect, type EntryKeyEffect } from "./entryKeys";
import { deleteEntry } from "./entryFiles";
import type { ClickPlacement, EntryViewProps, HighlightPill } from "./entryTypes";
import { applyPillEdit, findSentence, flashFound, pillForSelection } from "./readingAnchors";
import { useReadingChrome } from "./useReadingChrome";
import { useWritingChrome } from "./useWritingChrome";

export interface EntrySurfaceProps extends EntryViewProps {
  notesView: "inline" | "traditional";
  initialEntry: Entry;
  initialHasReplays: boolean;
}

type Question = "idle" | "confirm";

const FALLBACK_LINE_HEIGHT = 37;
function selectionIsEmpty(): boolean {
  const selection = window.getSelection();
  return !selection || selection.isCollapsed || selection.rangeCount === 0;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), Math.max(low, high));
}

function cssEscape(value: string): string {
  return typeof CSS !== "undefined" && typeof CSS.escape === "function" ? CSS.escape(value) : value.replace(/["\\]/g, "\\$&");
}

export function EntrySurface(props: EntrySurfaceProps) {
  const { meta, onBack, onWatchReplay, flashSentence, onFlashHandled, onSurfaceState, notesView } = props;
  const { root, updateIndex } = useStorage();
  const saveKey = meta.filename;

  const [entry, setEntry] = useState<Entry>(props.initialEntry);
  const [editing, setEditing] = useState(false);
  const [hasReplays, setHasReplays] = useState(props.initialHasReplays);
  const [pending, setPending] = useState<PendingPhoto[]>([]);
  const [lightbox, setLightbox] = useState<string | null>(null);
  const [pill, setPill] = useState<HighlightPill | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [dateEditing, setDateEditing] = useState(false);
  const [deleteEntryQuestion, setDeleteEntryQuestion] = useState<Question>("idle");
  const [deleteReplaysQuestion, setDeleteReplaysQuestion] = useState<Question>("idle");

  // The newest entry and pending list, for handlers and saves that run after the render that
  // made them. Handlers that change them write these first, so a save started in the same turn
  // already sees the change.
  const entryRef = useRef(entry);
  const pendingRef = useRef(pending);
  const metaRef = useRef(meta);
  useLayoutEffect(() => {
    entryRef.current = entry;
    pendingRef.current = pending;
    metaRef.current = meta;
  });

  const contentRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  const fileInputRef = useRef<HTMLInputElement>(null);
  const writeAreaRef = useRef<WriteAreaHandle>(null);
  const bindRef = useRef<ReplayBinding | null>(null);
  const placementRef = useRef<ClickPlacement | null>(null);
  const lastSelectionRef = useRef<SelectionRange | null>(null);
  const lastScrollRef = useRef(0);
  // The entry file's content as this view last wrote it (or loaded it): a save with nothing new
  // writes nothing.
  const [loadedText] = useState(() => serializeEntry(props.initialEntry));
  const lastWrittenRef = useRef(loadedText);
  const deletingRef = useRef(false);
  const skippedSaveRef = useRef(false);

  const notePeek = useNotePeek();

  const updateEntry = useCallback((change: (current: Entry) => Entry) => {
    const next = change(entryRef.current);
    entryRef.current = next;
    setEntry(next);
  }, []);

  const updatePending = useCallback((change: (current: PendingPhoto[]) => PendingPhoto[]) => {
    const next = change(pendingRef.current);
    pendingRef.current = next;
    setPending(next);
  }, []);

  // ---- Saving -------------------------------------------------------------------------------

  // Runs inside the entry's save turn. Writes the newest entry with its pending photos; only the
  // photos this write took leave the pending list, so one added meanwhile waits for the next save.
  const writeNewest = useCallback(async (): Promise<void> => {
    if (deletingRef.current) {
      skippedSaveRef.current = true;
      return;
    }
    const snapshot = entryRef.current;
    const batch = pendingRef.current;
    if (batch.length === 0 && serializeEntry(snapshot) === lastWrittenRef.current) return;
    const result = await saveEntry(root, updateIndex, metaRef.current, snapshot, batch, {
      photosWritten: ({ written }) => {
        updateEntry((current) => withWrittenPhotos(current, written));
        updatePending((current) => withoutWritten(current, written));
      },
    });
    lastWrittenRef.current = serializeEntry(result.entry);
    await bindRef.current?.flush();
  }, [root, updateIndex, updateEntry, updatePending]);

  const autosave = useEntrySaves(saveKey, writeNewest, [entry.body, entry.modified, pending.length]);
  const { saveNow } = autosave;

  // ---- Photos --------------------------------------------------------------------------------

  const editingRef = useRef(editing);
  useLayoutEffect(() => {
    editingRef.current = editing;
  });
  const photos = usePhotoEditing({
    root,
    path: meta.filename,
    photos: entry.photos,
    pendingPhotos: pending,
    entry: () => entryRef.current,
    pending: () => pendingRef.current,
    changeEntry: updateEntry,
    addPending: (batch) => updatePending((current) => [...current, ...batch]),
    setPending: (list) => updatePending(() => list),
    replay: () => bindRef.current,
    // Photos added while reading go to the plate; only the editor places references.
    editor: () => (editingRef.current ? writeAreaRef.current : null),
  });
  const { saved: savedUrls, pending: pendingUrls } = photos.urls;

  // ---- Derived -------------------------------------------------------------------------------

  // Only the reading surface shows it: while editing, a keystroke must not render the whole entry.
  const html = useMemo(() => {
    if (editing) return "";
    const addresses = new Map<string, string>(savedUrls);
    for (const [photo, url] of pendingUrls) addresses.set(photo.filename, url);
    const rendered = renderEntryHtml(resolveImageTargets(entry.body, addresses));
    const notes = notesInOrder(entry.body);
    return notesView === "traditional" ? renderTraditionalFootnotes(rendered, notes) : renderInlineNotes(rendered, notes);
  }, [editing, entry.body, savedUrls, pendingUrls, notesView]);

  const hasNotes = useMemo(() => noteReferences(entry.body).length > 0, [entry.body]);
  const photoCount = entry.photos.length + pending.length;

  useEffect(() => {
    onSurfaceState?.({ editing, hasReplays, hasPhotos: photoCount > 0, hasNotes });
  }, [onSurfaceState, editing, hasReplays, photoCount, hasNotes]);

  // ---- Modes ---------------------------------------------------------------------------------

  const enterEdit = useCallback((placement: ClickPlacement | null) => {
    placementRef.current = placement;
    setPill(null);
    setMenuOpen(false);
    setDrawerOpen(false);
    setDateEditing(false);
    setEditing(true);
  }, []);

  const leaveEdit = useCallback(() => {
    setEditing(false);
    setDrawerOpen(false);
  }, []);

  const closeMenu = useCallback(() => setMenuOpen(false), []);
  const onScrolled = useCallback(() => {
    setPill(null);
    notePeek.clear();
  }, [notePeek]);

  const reading = useReadingChrome({ active: !editing, dateEditing, menuOpen, closeMenu, onScrolled });
  const renderLayer = useCallback(() => writeAreaRef.current?.render() ?? null, []);
  const writing = useWritingChrome({ active: editing, menuOpen, dateEditing, renderLayer });

  // Puts the caret where the reading click was, with the clicked line at the height it had.
  const placeCaret = useCallback(() => {
    const handle = writeAreaRef.current;
    const textarea = handle?.textarea();
    if (!handle || !textarea) return;
    const layer = handle.render();
    const placement = placementRef.current;
    placementRef.current = null;
    let selection: SelectionRange | null = null;
    let scroll: number | null = null;
    if (placement && layer) {
      const offset = placement.textContext ? locateContext(textarea.value, placement.textContext) : null;
      if (offset !== null) {
        selection = caretSelection(offset);
        const wanted = caretTop(textarea, offset) - (placement.clientY - textarea.getBoundingClientRect().top);
        scroll = clamp(wanted, 0, textarea.scrollHeight - textarea.clientHeight);
      } else {
        const hit = textareaOffsetAtPoint(textarea, layer, placement);
        if (hit) {
          selection = caretSelection(hit.offset);
          scroll = hit.scrollTop;
        }
      }
    }
    selection ??= lastSelectionRef.current ?? caretSelection(textarea.value.length);
    textarea.focus({ preventScroll: true });
    const applied = applySelection(textarea, selection);
    lastSelectionRef.current = applied;
    textarea.scrollTop = scroll ?? lastScrollRef.current;
    const measured = parseFloat(getComputedStyle(textarea).lineHeight);
    const lineHeight = Number.isFinite(measured) ? measured : FALLBACK_LINE_HEIGHT;
    const top = caretTop(textarea, selectionFocus(applied));
    if (top < textarea.scrollTop || top + lineHeight > textarea.scrollTop + textarea.clientHeight) {
      textarea.scrollTop = Math.max(0, top - textarea.clientHeight / 2);
    }
    lastScrollRef.current = textarea.scrollTop;
    if (layer) layer.scrollTop = textarea.scrollTop;
  }, []);

  useEffect(() => {
    if (!editing) return undefined;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(placeCaret);
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [editing, placeCaret]);

  const openChooser = useCallback(() => {
    setMenuOpen(false);
    fileInputRef.current?.click();
  }, []);

  // ---- Deleting ------------------------------------------------------------------------------

  const confirmDeleteEntry = async () => {
    // From here no save may write the entry or its record back; the recorder is stopped (its
    // last lines written now) so no replay file lands in the folder after it is gone.
    deletingRef.current = true;
    try {
      await bindRef.current?.commit("unmount");
      await inEntrySaveTurn(saveKey, () => deleteEntry(root, updateIndex, metaRef.current));
      onBack();
    } catch (error) {
      console.error("Delete failed:", error);
      deletingRef.current = false;
      // The entry stays: a change that waited for the delete is written now.
      if (skippedSaveRef.current) {
        skippedSaveRef.current = false;
        saveNow().catch((saveError: unknown) => console.error("Save failed:", saveError));
      }
    }
  };

  const confirmDeleteReplays = async () => {
    try {
      // A running session rewrites its whole file at every save; stopped first, it cannot bring
      // the replays back.
      await bindRef.current?.commit("unmount");
      await deleteReplays(root, metaRef.current);
      setHasReplays(false);
      setDeleteReplaysQuestion("idle");
    } catch (error) {
      console.error("Failed to delete replays:", error);
    }
  };

  // ---- Highlight pill ------------------------------------------------------------------------

  const applyPill = async (target: HighlightPill) => {
    setPill(null);
    window.getSelection()?.removeAllRanges();
    try {
      // Pending edits are written first, so the change applies to the text on screen and no
      // unsaved edit is lost under it.
      await inEntrySaveTurn(saveKey, async () => {
        await writeNewest();
        const next = applyPillEdit(entryRef.current.body, target);
        if (next === null) return;
        const result = await patchEntryInIndex(root, updateIndex, metaRef.current, () => next);
        if (result) updateEntry((current) => ({ ...current, body: result.body, modified: nowLocalIso() }));
      });
    } catch (error) {
      console.error("Failed to save highlight:", error);
    }
  };

  useEffect(() => {
    if (editing) return undefined;
    let frame = 0;
    const onPointerUp = (event: PointerEvent) => {
      if (event.button === 2) return;
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        const content = contentRef.current;
        if (!content) return;
        const next = pillForSelection(content, entryRef.current.body, window.getSelection());
        if (next) setPill(next);
      });
    };
    const onPointerDown = () => setPill(null);
    document.addEventListener("pointerup", onPointerUp);
    document.addEventListener("pointerdown", onPointerDown);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("pointerup", onPointerUp);
      document.removeEventListener("pointerdown", onPointerDown);
    };
  }, [editing]);

  // ---- Flash ---------------------------------------------------------------------------------

  const flashHandled = useRef(onFlashHandled);
  useEffect(() => {
    flashHandled.current = onFlashHandled;
  });
  const undoFlash = useRef<(() => void) | null>(null);
  useEffect(() => {
    if (!flashSentence || editing) return undefined;
    const frame = requestAnimationFrame(() => {
      const content = contentRef.current;
      if (!content) return;
      const found = findSentence(content, flashSentence);
      if (found) {
        undoFlash.current?.();
        undoFlash.current = flashFound(found);
      }
      flashHandled.current?.();
    });
    return () => cancelAnimationFrame(frame);
  }, [flashSentence, editing, html]);
  useEffect(() => () => undoFlash.current?.(), []);

  // ---- Keys and commands ---------------------------------------------------------------------

  // What the window listeners below need of the latest render.
  const liveState = {
    editing,
    menuOpen,
    dateEditing,
    lightbox,
    pill,
    drawerOpen,
    hasReplays,
    deleteEntryQuestion,
    deleteReplaysQuestion,
    onBack,
    onWatchReplay,
    enterEdit,
    leaveEdit,
    openChooser,
    showTopbar: reading.show,
  };
  const live = useRef(liveState);
  useLayoutEffect(() => {
    live.current = liveState;
  });

  useKeyClaim((event) => {
    const answer = entryKeyEffect(event, {
      editing,
      menuOpen,
      dateEditing,
      lightboxOpen: lightbox !== null,
      pillShown: pill !== null,
      drawerOpen,
      deleteEntryAsked: deleteEntryQuestion !== "idle",
      deleteReplaysAsked: deleteReplaysQuestion !== "idle",
    });
    if (!answer) return false;
    if (answer.chord) event.preventDefault();
    const act: Record<EntryKeyEffect, () => void> = {
      back: onBack,
      "toggle-edit": () => (editing ? leaveEdit() : enterEdit(null)),
      "close-pill": () => setPill(null),
      "close-lightbox": () => setLightbox(null),
      "close-menu": () => setMenuOpen(false),
      "cancel-delete-entry": () => setDeleteEntryQuestion("idle"),
      "cancel-delete-replays": () => setDeleteReplaysQuestion("idle"),
      "close-drawer": () => setDrawerOpen(false),
      "leave-edit": leaveEdit,
    };
    act[answer.effect]();
    return true;
  });

  useViewCommands(() => {
    const state = live.current;
    // The editor's own commands reach it only while the entry is being edited.
    const editor = () => (live.current.editing ? writeAreaRef.current : null);
    return {
      ...editorCommands(editor),
      "entry.replay": () => {
        if (state.hasReplays) state.onWatchReplay?.();
      },
      "entry.photos": () => state.openChooser(),
      "entry.edit": () => {
        if (!state.editing) state.enterEdit(null);
      },
      "entry.read": () => {
        if (state.editing) state.leaveEdit();
      },
      "entry.date": () => {
        setMenuOpen(false);
        if (state.editing) showWriteChrome();
        else state.showTopbar();
        setDateEditing(true);
      },
      "entry.photos-drawer": () => {
        if (state.editing) setDrawerOpen((open) => !open);
      },
      "entry.replays-delete": () => {
        if (!state.hasReplays) return;
        setMenuOpen(true);
        setDeleteReplaysQuestion("confirm");
      },
      "entry.delete": () => {
        setMenuOpen(true);
        setDeleteEntryQuestion("confirm");
      },
    };
  });

  // ---- Reading interactions ------------------------------------------------------------------

  const onBodyClick = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    if (target.closest(".entry-view__content, .entry-view__plate, .entry-view__note")) return;
    if (selectionIsEmpty()) enterEdit(null);
  };

  const onContentClick = (event: MouseEvent<HTMLDivElement>) => {
    const content = contentRef.current;
    const target = event.target as Element;
    const link = target.closest("a[href]");
    if (link && (event.ctrlKey || event.shiftKey) && content?.contains(link)) {
      event.preventDefault();
      const href = link.getAttribute("href") ?? "";
      openAddress(href).catch((error: unknown) =>
        console.error(`[links] could not open ${shownName(href)}: ${error instanceof Error ? error.message : String(error)}`),
      );
      return;
    }
    if (!content || !selectionIsEmpty()) return;
    if (target instanceof HTMLImageElement) {
      setLightbox(target.getAttribute("src"));
      return;
    }
    if (target.closest(".entry-view__note")) return;
    const reference = target.closest("sup.entry-note-ref--visible");
    if (reference) {
      const id = reference.getAttribute("data-note-id") ?? "";
      content
        .querySelector(`.entry-view__footnotes li[data-note-id="${cssEscape(id)}"]`)
        ?.scrollIntoView({ behavior: "smooth", block: "center" });
      return;
    }
    if (target.closest(".entry-view__footnotes")) {
      const item = target.closest(".entry-view__fn-ord")?.closest("li[data-note-id]");
      const id = item?.getAttribute("data-note-id");
      if (id) {
        content
          .querySelector(`sup.entry-note-ref--visible[data-note-id="${cssEscape(id)}"]`)
          ?.scrollIntoView({ behavior: "smooth", block: "center" });
      }
      return;
    }
    const box = content.getBoundingClientRect();
    enterEdit({
      clientX: event.clientX,
      clientY: event.clientY,
      contentX: event.clientX - box.left,
      contentY: event.clientY - box.top,
      contentHeight: box.height,
      textContext: contextAtPoint(content, event.clientX, event.clientY),
    });
  };

  const onContentMouseMove = (event: MouseEvent<HTMLDivElement>) => {
    const reference = (event.target as Element).closest("sup.entry-note-ref--visible");
    const id = reference?.getAttribute("data-note-id");
    const text = id ? noteDefinitions(entryRef.current.body).find((definition) => definition.id === id)?.text : undefined;
    if (reference && id && text) {
      const rect = reference.getBoundingClientRect();
      notePeek.hover({ id, text, anchor: { left: rect.left, top: rect.top, bottom: rect.bottom } });
    } else {
      notePeek.hover(null);
    }
  };

  const onContentContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    const content = contentRef.current;
    if (!content || !(event.target as Element).closest("mark")) return;
    const context = contextAtPoint(content, event.clientX, event.clientY);
    const body = entryRef.current.body;
    const offset = context ? locateContext(body, context) : null;
    if (offset === null || !highlightAround(body, offset, offset)) return;
    event.preventDefault();
    window.getSelection()?.removeAllRanges();
    setPill({ x: event.clientX, y: event.clientY, mode: "remove", a: offset, b: offset });
  };

  const commitDate = (iso: string) => updateEntry((current) => ({ ...current, created: iso, modified: nowLocalIso() }));

  // ---- Rendering -----------------------------------------------------------------------------

  const pendingNames = pending.map((photo) => photo.filename);
  const placed = referencedPhotos(entry.body, [...entry.photos, ...pendingNames]);
  const savedWithUrl = entry.photos.filter((name) => savedUrls.has(name));
  const pendingWithUrl = pending.filter((photo) => pendingUrls.has(photo));

  const menuItems = (
    <>
      {editing && (
        <PhotoMenuItems
          photoCount={photoCount}
          drawerOpen={drawerOpen}
          onAddPhotos={openChooser}
          onToggleDrawer={() => {
            setMenuOpen(false);
            setDrawerOpen((open) => !open);
          }}
        />
      )}
      {hasReplays && (
        <button
          type="button"
          role="menuitem"
          onClick={() => {
            setMenuOpen(false);
            onWatchReplay?.();
          }}
        >
          Watch it being written
        </button>
      )}
      {hasReplays && (
        <button
          type="button"
          role="menuitem"
          onClick={() => {
            setMenuOpen(false);
            setDeleteReplaysQuestion("confirm");
          }}
        >
          Delete replays
        </button>
      )}
      <button
        type="button"
        role="menuitem"
        className="entry-view__menu-item--danger"
        onClick={() => {
          setMenuOpen(false);
          setDeleteEntryQuestion("confirm");
        }}
      >
        Delete entry
      </button>
      {editing && <div className="entry-view__menu-note">ctrl+V pastes photos at the caret</div>}
    </>
  );

  const menu = (
    <MoreActionsMenu open={menuOpen} onToggle={() => setMenuOpen((open) => !open)} onClose={() => setMenuOpen(false)}>
      {menuItems}
    </MoreActionsMenu>
  );

  const question =
    deleteEntryQuestion === "confirm" ? (
      <div className="entry-view__confirm-overlay">
        <div className="entry-view__confirm-pill">
          <div className="entry-view__delete-confirm">
            <span className="entry-view__delete-msg">{`Delete entry from ${entryDateTimeLabel(entry.created)}?`}</span>
            <button
              type="button"
              className="entry-view__delete-btn entry-view__delete-btn--danger"
              onClick={() => void confirmDeleteEntry()}
            >
              Delete
            </button>
            <button type="button" className="entry-view__delete-btn" onClick={() => setDeleteEntryQuestion("idle")}>
              Cancel
            </button>
          </div>
        </div>
      </div>
    ) : deleteReplaysQuestion === "confirm" ? (
      <div className="entry-view__confirm-overlay">
        <div className="entry-view__confirm-pill">
          <div className="entry-view__delete-confirm">
            <span className="entry-view__delete-msg">Delete replay recordings? The entry text stays.</span>
            <button
              type="button"
              className="entry-view__delete-btn entry-view__delete-btn--danger"
              onClick={() => void confirmDeleteReplays()}
            >
              Delete replays
            </button>
            <button type="button" className="entry-view__delete-btn" onClick={() => setDeleteReplaysQuestion("idle")}>
              Cancel
            </button>
          </div>
        </div>
      </div>
    ) : null;

  const lightboxView = lightbox ? (
    <div className="lightbox" onClick={() => setLightbox(null)}>
      <img className="lightbox__img" src={lightbox} alt="Full size photo" />
    </div>
  ) : null;

  const fileInput = (
    <input
      ref={fileInputRef}
      type="file"
      accept="image/*"
      multiple
      hidden
      onChange={(event) => {
        const files = Array.from(event.target.files ?? []);
        event.target.value = "";
        void photos.addFiles(files);
      }}
    />
  );

  const onDatelineStart = () => setDateEditing(true);
  const onDatelineClose = () => setDateEditing(false);

  if (editing) {
    return (
      <div className="entry-view">
        <header className="entry-view__header" {...DRAG_REGION}>
          <button type="button" className="entry-view__back" aria-label="Back" title="Back (ctrl+[)" onClick={onBack}>
            <ChevronLeft size={20} strokeWidth={1.75} />
          </button>
          <Dateline
            iso={entry.created}
            editing={dateEditing}
            onStart={onDatelineStart}
            onClose={onDatelineClose}
            onCommit={commitDate}
            className="entry-view__date"
          />
          <div className="entry-view__actions">
            {autosave.saving && (
              <span className="entry-view__saving" {...DRAG_REGION}>
                Saving…
              </span>
            )}
            {autosave.error !== null && (
              <span className="entry-view__error-badge" {...DRAG_REGION}>
                !
              </span>
            )}
            {menu}
            <button
              type="button"
              className="entry-view__read"
              aria-label="Switch to read mode"
              title="Read (ctrl+E or esc)"
              onPointerDown={writing.show}
              onClick={leaveEdit}
            >
              Read
            </button>
          </div>
        </header>
        <BoundReplayRecorder location={{ filename: meta.filename }} initialBody={entry.body} bindRef={bindRef} />
        <div className="entry-view__body entry-view__body--editing">
          <WriteArea
            ref={writeAreaRef}
            body={entry.body}
            onBodyChange={(next) => updateEntry((current) => ({ ...current, body: next, modified: nowLocalIso() }))}
            replayRef={bindRef}
            onImageFiles={(files) => void photos.addFiles(files)}
            onSelectionSnapshot={(selection) => {
              lastSelectionRef.current = selection;
            }}
            onScroll={(top) => {
              lastScrollRef.current = top;
            }}
            onInput={writing.hide}
            onPointerDown={writing.hide}
            onBlur={writing.show}
          />
        </div>
        {fileInput}
        {drawerOpen && savedWithUrl.length + pendingWithUrl.length > 0 && (
          <PhotoDrawer
            saved={savedWithUrl.map((name) => ({ name, url: savedUrls.get(name) }))}
            pending={pendingWithUrl.map((photo) => ({ photo, url: pendingUrls.get(photo) }))}
            placed={placed}
            stripClassName="photo-strip photo-strip--entry"
            markPending
            onPlace={(name) => writeAreaRef.current?.placeImageRefs([name])}
            onRemoveSaved={(name) => void photos.removeSaved(name)}
            onRemovePending={photos.removePending}
            onClose={() => setDrawerOpen(false)}
          />
        )}
        {question}
        {lightboxView}
      </div>
    );
  }

  const plateSaved = savedWithUrl.filter((name) => !placed.has(name));
  const platePending = pendingWithUrl.filter((photo) => !placed.has(photo.filename));
  const rootClass = reading.scrolling ? "entry-view entry-view--reading is-scrolling" : "entry-view entry-view--reading";

  return (
    <div className={rootClass}>
      <div
        className={reading.topbarHidden ? "entry-view__topbar entry-view__topbar--hidden" : "entry-view__topbar"}
        {...DRAG_REGION}
      >
        <button type="button" className="entry-view__topbar-btn" aria-label="Back" title="Back (ctrl+[ or esc)" onClick={onBack}>
          <ChevronLeft size={18} strokeWidth={1.75} />
        </button>
        <Dateline
          iso={entry.created}
          editing={dateEditing}
          onStart={onDatelineStart}
          onClose={onDatelineClose}
          onCommit={commitDate}
          className="entry-view__topbar-date"
        />
        {menu}
      </div>
      <div ref={bodyRef} className="entry-view__body scroll-gutter" onScroll={reading.onBodyScroll} onClick={onBodyClick}>
        <div className="entry-view__reading-column">
          <div
            ref={contentRef}
            className="entry-view__content prose"
            onClick={onContentClick}
            onMouseMove={onContentMouseMove}
            onMouseLeave={() => notePeek.hover(null)}
            onContextMenu={onContentContextMenu}
            dangerouslySetInnerHTML={{ __html: html }}
          />
          {plateSaved.length + platePending.length > 0 && (
            <div className="entry-view__plate">
              <div className="photo-strip photo-strip--entry">
                {plateSaved.map((name, at) => (
                  <div key={name} className="photo-strip__item">
                    <img
                      className="photo-strip__thumb"
                      src={savedUrls.get(name)}
                      alt={`Photo ${at + 1}`}
                      onClick={() => setLightbox(savedUrls.get(name) ?? null)}
                    />
                  </div>
                ))}
                {platePending.map((photo) => {
                  const position = pending.indexOf(photo) + 1;
                  return (
                    <div key={photo.filename} className="photo-strip__item photo-strip__item--pending">
                      <img
                        className="photo-strip__thumb"
                        src={pendingUrls.get(photo)}
                        alt={`Pending photo ${position}`}
                        onClick={() => setLightbox(pendingUrls.get(photo) ?? null)}
                      />
                      <span className="photo-strip__pending-badge" aria-label="Not yet saved" />
                    </div>
                  );
                })}
              </div>
            </div>
          )}
        </div>
      </div>
      {fileInput}
      {question}
      {pill && (
        <button
          type="button"
          className="entry-view__highlight-pill"
          style={{ left: pill.x, top: pill.y }}
          onPointerDown={(event) => event.nativeEvent.stopPropagation()}
          onClick={() => void applyPill(pill)}
        >
          {pill.mode === "add" ? "Highlight" : "Remove highlight"}
        </button>
      )}
      {lightboxView}
      <NotePeek peek={notePeek.peek} />
    </div>
  );
}
