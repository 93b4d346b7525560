// The Entry view's keys and the commands the root signals to it, in either mode, acting on what
// the latest render shows.
import type { Dispatch, RefObject, SetStateAction } from "react";
import type { WriteAreaHandle } from "../../editor/WriteArea";
import { showWriteChrome } from "../../host/desktopChrome";
import { useKeyClaim } from "../../react/useKeyClaim";
import { editorCommands, useViewCommands } from "../editing/useViewCommands";
import { entryKeyEffect, type EntryKeyEffect, type EntryKeyState } from "./entryKeys";
import type { ClickPlacement } from "./entryTypes";
import type { EntryDeletion } from "./useEntryDeletion";

export interface EntryControls extends Omit<EntryKeyState, "deleteEntryAsked" | "deleteReplaysAsked"> {
  hasReplays: boolean;
  deletion: Pick<EntryDeletion, "entryQuestion" | "replaysQuestion" | "setEntryQuestion" | "setReplaysQuestion">;
  area: RefObject<WriteAreaHandle>;
  onBack: () => void;
  onWatchReplay?: () => void;
  enterEdit: (placement: ClickPlacement | null) => void;
  leaveEdit: () => void;
  openChooser: () => void;
  /** Brings the reading top bar back. */
  showTopbar: () => void;
  setMenuOpen: Dispatch<SetStateAction<boolean>>;
  setDrawerOpen: Dispatch<SetStateAction<boolean>>;
  setDateEditing: Dispatch<SetStateAction<boolean>>;
  closePill: () => void;
  closeLightbox: () => void;
}

export function useEntryControls(controls: EntryControls): void {
  const { editing, deletion, setMenuOpen, setDrawerOpen } = controls;

  useKeyClaim((event) => {
    const answer = entryKeyEffect(event, {
      ...controls,
      deleteEntryAsked: deletion.entryQuestion !== "idle",
      deleteReplaysAsked: deletion.replaysQuestion !== "idle",
    });
    if (!answer) return false;
    if (answer.chord) event.preventDefault();
    const act: Record<EntryKeyEffect, () => void> = {
      back: controls.onBack,
      "toggle-edit": () => (editing ? controls.leaveEdit() : controls.enterEdit(null)),
      "close-pill": controls.closePill,
      "close-lightbox": controls.closeLightbox,
      "close-menu": () => setMenuOpen(false),
      "cancel-delete-entry": () => deletion.setEntryQuestion("idle"),
      "cancel-delete-replays": () => deletion.setReplaysQuestion("idle"),
      "close-drawer": () => setDrawerOpen(false),
      "leave-edit": controls.leaveEdit,
    };
    act[answer.effect]();
    return true;
  });

  useViewCommands(() => ({
    // The editor's own commands reach it only while the entry is being edited.
    ...editorCommands(() => (editing ? controls.area.current : null)),
    "entry.replay": () => {
      if (controls.hasReplays) controls.onWatchReplay?.();
    },
    "entry.photos": controls.openChooser,
    "entry.edit": () => {
      if (!editing) controls.enterEdit(null);
    },
    "entry.read": () => {
      if (editing) controls.leaveEdit();
    },
    "entry.date": () => {
      setMenuOpen(false);
      if (editing) showWriteChrome();
      else controls.showTopbar();
      controls.setDateEditing(true);
    },
    "entry.photos-drawer": () => {
      if (editing) setDrawerOpen((open) => !open);
    },
    // The menu stays open behind the question: the first Escape closes the menu, the second the question.
    "entry.replays-delete": () => {
      if (!controls.hasReplays) return;
      setMenuOpen(true);
      deletion.setReplaysQuestion("confirm");
    },
    "entry.delete": () => {
      setMenuOpen(true);
      deletion.setEntryQuestion("confirm");
    },
  }));
}
