// The Settings sections that bring entries in from elsewhere and keep the index sound: the Day One
// and Markdown imports, each able to delete what it brought, and the index rebuild.
import { useRef } from "react";
import { DeleteImportedButton, Section, StatusLine } from "./settingsParts";

export interface DayOneSectionProps {
  busy: boolean;
  count: number;
  armed: boolean;
  status: string | null;
  onImport: (file: File) => void;
  onRepair: () => void;
  onDelete: () => void;
}

export function DayOneSection({ busy, count, armed, status, onImport, onRepair, onDelete }: DayOneSectionProps) {
  const dayOneInput = useRef<HTMLInputElement>(null);
  return (
    <Section id="dayone" title="Import from Day One">
      <p className="settings-section__detail">
        In Day One, go to <strong>File → Export → JSON</strong> and save the zip. Select it below.
      </p>
      <p className="settings-section__detail settings-section__space--3">
        <strong>What's carried across:</strong> text, photos with their original timestamps, entry creation dates,
        and your timezone.
      </p>
      <p className="settings-section__detail settings-section__space--2">
        <strong>What's reinterpreted:</strong> HEIC photos are transcoded to JPEG. The first frame of each video is
        saved as a still photo alongside the others — the video itself isn't imported, and your entry text is left
        exactly as you wrote it. Your zip remains the source of truth for the originals.
      </p>
      <p className="settings-section__detail settings-section__space--2">
        <strong>What's ignored:</strong> audio recordings, drawings and health metadata. Tags, places, coordinates,
        weather and time zone are kept in each entry's file, though Nimbrel doesn't show them.
      </p>
      <input
        ref={dayOneInput}
        type="file"
        accept=".zip"
        hidden
        onChange={(event) => {
          const input = event.currentTarget;
          const file = input.files?.[0];
          // Cleared so that choosing the same archive again starts another import.
          input.value = "";
          if (file) onImport(file);
        }}
      />
      <button
        type="button"
        className="settings-section__btn"
        disabled={busy}
        onClick={() => dayOneInput.current?.click()}
      >
        {busy ? "Importing…" : "Select Day One export (.zip)…"}
      </button>
      {count > 0 && (
        <>
          <button
            type="button"
            className="settings-section__btn settings-section__space--3"
            disabled={busy}
            onClick={onRepair}
          >
            Repair Day One text…
          </button>
          <DeleteImportedButton kind="Day One" count={count} armed={armed} busy={busy} onClick={onDelete} />
        </>
      )}
      <StatusLine text={status} />
    </Section>
  );
}

export interface MarkdownSectionProps {
  busy: boolean;
  count: number;
  armed: boolean;
  onImport: () => void;
  onDelete: () => void;
}

export function MarkdownSection({ busy, count, armed, onImport, onDelete }: MarkdownSectionProps) {
  return (
    <Section id="markdown" title="Import Markdown folder">
      <p className="settings-section__detail">
        Import a folder of <strong>.md files</strong> (Obsidian, iA Writer, Bear, etc.). Subfolders are scanned
        recursively. Dates are taken from YAML frontmatter if present, otherwise from the file's modification date.
      </p>
      <button type="button" className="settings-section__btn" disabled={busy} onClick={onImport}>
        {busy ? "Importing…" : "Select folder…"}
      </button>
      {count > 0 && (
        <DeleteImportedButton kind="markdown" count={count} armed={armed} busy={busy} onClick={onDelete} />
      )}
    </Section>
  );
}

export function MaintenanceSection({ busy, status, onRebuild }: { busy: boolean; status: string | null; onRebuild: () => void }) {
  return (
    <Section id="maintenance" title="Maintenance">
      <p className="settings-section__detail">
        The timeline runs on an index built from your entry files. If it ever drifts from what's really in the folder
        — files edited in another app, iCloud conflict copies, entries that seem to be missing — rebuild it. Nothing
        in your entries is touched; the index is remade from them.
      </p>
      <button type="button" className="settings-section__btn" disabled={busy} onClick={onRebuild}>
        {busy ? "Working…" : "Rebuild index"}
      </button>
      <StatusLine text={status} />
    </Section>
  );
}
