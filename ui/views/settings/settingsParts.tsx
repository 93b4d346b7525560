// The pieces every Settings section is drawn from: the ruled section itself, a checkbox toggle,
// the two-press delete of what an import brought in, and a section's status line.
import type { ReactNode } from "react";

export type SettingsSectionId =
  | "appearance"
  | "writing"
  | "replay"
  | "reflect"
  | "folder"
  | "inbox"
  | "dayone"
  | "markdown"
  | "maintenance"
  | "about";

export function Section({ id, title, children }: { id: SettingsSectionId; title: string; children: ReactNode }) {
  return (
    <section id={`settings-${id}`} className="settings-section">
      <h2 className="settings-section__title">{title}</h2>
      {children}
    </section>
  );
}

export function Toggle(props: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  const { label, checked, onChange } = props;
  return (
    <label className="settings-toggle">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.currentTarget.checked)} />
      <span className="settings-toggle__label">{label}</span>
    </label>
  );
}

// Deleting what an import brought in takes two presses: the first arms the button (the flow
// disarms it again after a while), the second deletes.
export function DeleteImportedButton(props: {
  kind: string;
  count: number;
  armed: boolean;
  busy: boolean;
  onClick: () => void;
}) {
  const { kind, count } = props;
  return (
    <button
      type="button"
      className="settings-section__btn settings-section__btn--danger settings-section__space--3"
      disabled={props.busy}
      onClick={props.onClick}
    >
      {props.armed ? `Confirm — delete ${count} ${kind} entries?` : `Delete ${count} ${kind} entries…`}
    </button>
  );
}

export function StatusLine({ text }: { text: string | null }) {
  if (text === null) return null;
  return <p className="settings-section__detail settings-section__status settings-section__space--2">{text}</p>;
}
