// The question a deletion asks before it acts, over the whole view. When both are asked, the
// entry's is the one shown.
import { entryDateTimeLabel } from "./entryDates";
import type { EntryDeletion } from "./useEntryDeletion";

export interface DeleteQuestionProps {
  message: string;
  // Why the deletion just confirmed did not happen.
  failure?: string | null;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
}

export function DeleteQuestion({ message, failure, confirmLabel, onConfirm, onCancel }: DeleteQuestionProps) {
  return (
    <div className="entry-view__confirm-overlay">
      <div className="entry-view__confirm-pill">
        <div className="entry-view__delete-confirm">
          <span className="entry-view__delete-msg">{message}</span>
          <button type="button" className="entry-view__delete-btn entry-view__delete-btn--danger" onClick={onConfirm}>
            {confirmLabel}
          </button>
          <button type="button" className="entry-view__delete-btn" onClick={onCancel}>
            Cancel
          </button>
        </div>
        {failure && (
          <p className="entry-view__delete-failure" role="alert">
            {failure}
          </p>
        )}
      </div>
    </div>
  );
}

export function AskedDeletion({ deletion, created }: { deletion: EntryDeletion; created: string }) {
  if (deletion.entryQuestion === "confirm") {
    return (
      <DeleteQuestion
        message={`Delete entry from ${entryDateTimeLabel(created)}?`}
        failure={deletion.failure}
        confirmLabel="Delete"
        onConfirm={() => void deletion.confirmEntry()}
        onCancel={() => deletion.setEntryQuestion("idle")}
      />
    );
  }
  if (deletion.replaysQuestion === "confirm") {
    return (
      <DeleteQuestion
        message="Delete replay recordings? The entry text stays."
        failure={deletion.failure}
        confirmLabel="Delete replays"
        onConfirm={() => void deletion.confirmReplays()}
        onCancel={() => deletion.setReplaysQuestion("idle")}
      />
    );
  }
  return null;
}
