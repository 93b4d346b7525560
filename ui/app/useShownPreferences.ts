// The preferences the root draws with, read through the preference table's subscription so that
// the pen and the notes view follow every change, and the desktop shell's mark on the document
// that the stylesheet keys the desktop layout on.
import { useEffect } from "react";
import type { NotesView } from "../preferences/preferences";
import { usePreference } from "../preferences/usePreferences";

export function useShownPreferences(): { fabEnabled: boolean; notesView: NotesView } {
  const fabEnabled = usePreference("pen");
  const notesView: NotesView = usePreference("traditionalNotes") ? "traditional" : "inline";
  useEffect(() => {
    document.documentElement.setAttribute("data-desktop-shell", "");
  }, []);
  return { fabEnabled, notesView };
}
