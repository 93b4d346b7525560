// The preferences the root draws with, read again when they change, and the desktop shell's mark
// on the document that the stylesheet keys the desktop layout on.
import { useEffect, useState } from "react";
import {
  getNotesView,
  isNewEntryButtonEnabled,
  NEW_ENTRY_BUTTON_EVENT,
  NOTES_VIEW_EVENT,
  type NotesView,
} from "../preferences/preferences";

export function useShownPreferences(): { fabEnabled: boolean; notesView: NotesView } {
  const [fabEnabled, setFabEnabled] = useState(isNewEntryButtonEnabled);
  const [notesView, setNotesView] = useState<NotesView>(getNotesView);
  useEffect(() => {
    const onFab = () => setFabEnabled(isNewEntryButtonEnabled());
    const onNotes = () => setNotesView(getNotesView());
    window.addEventListener(NEW_ENTRY_BUTTON_EVENT, onFab);
    window.addEventListener(NOTES_VIEW_EVENT, onNotes);
    return () => {
      window.removeEventListener(NEW_ENTRY_BUTTON_EVENT, onFab);
      window.removeEventListener(NOTES_VIEW_EVENT, onNotes);
    };
  }, []);
  useEffect(() => {
    document.documentElement.setAttribute("data-desktop-shell", "");
  }, []);
  return { fabEnabled, notesView };
}
