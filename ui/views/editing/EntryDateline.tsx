// The entry's date in a view's header, retyped in plain words while `editing`; the view saves
// what is committed.
import { Dateline } from "../../editor/Dateline";

export interface EntryDate {
  iso: string;
  editing: boolean;
  onEditing: (editing: boolean) => void;
  onCommit: (iso: string) => void;
}

export function EntryDateline({ date, className }: { date: EntryDate; className: string }) {
  return (
    <Dateline
      iso={date.iso}
      editing={date.editing}
      onStart={() => date.onEditing(true)}
      onClose={() => date.onEditing(false)}
      onCommit={date.onCommit}
      className={className}
    />
  );
}
