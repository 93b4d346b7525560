// What a writing header shows of the autosave: "Saving…" while a save runs, and "!" after one
// failed, both drag regions of the window. The views name them by their own classes, and only
// the Write view's badge tells the failure's message as its title.
import { DRAG_REGION } from "../../host/dragRegion";

const LOOKS = {
  draft: { saving: "write-view__saving", error: "write-view__error", titled: true },
  entry: { saving: "entry-view__saving", error: "entry-view__error-badge", titled: false },
} as const;

export interface SaveStatusProps {
  saves: { saving: boolean; error: string | null };
  /** The Write view's draft or the Entry view's entry. */
  kind: keyof typeof LOOKS;
}

export function SaveStatus({ saves, kind }: SaveStatusProps) {
  const look = LOOKS[kind];
  return (
    <>
      {saves.saving && (
        <span className={look.saving} {...DRAG_REGION}>
          Saving…
        </span>
      )}
      {saves.error !== null && (
        <span className={look.error} title={look.titled ? saves.error : undefined} {...DRAG_REGION}>
          !
        </span>
      )}
    </>
  );
}
