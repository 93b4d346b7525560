// The Settings sections about where entries live: the journal folder and the phone inbox with its
// optional capture folder.
import { folderDisplayName, type DirHandle } from "../../host/storage";
import { Section, StatusLine } from "./settingsParts";

export function JournalFolderSection({ root, onChange }: { root: DirHandle; onChange: () => void }) {
  return (
    <Section id="folder" title="Journal Folder">
      <p className="settings-section__value">{folderDisplayName(root)}</p>
      <button type="button" className="settings-section__btn" onClick={onChange}>
        Change folder…
      </button>
    </Section>
  );
}

export interface InboxSectionProps {
  busy: boolean;
  captureFolder: DirHandle | null;
  status: string | null;
  onSweep: () => void;
  onShowCaptureDoc: () => void;
  onChooseCaptureFolder: () => void;
  onUseBuiltInInbox: () => void;
}

export function InboxSection(props: InboxSectionProps) {
  const { busy, captureFolder, status, onSweep, onShowCaptureDoc, onChooseCaptureFolder, onUseBuiltInInbox } = props;
  return (
    <Section id="inbox" title="Phone inbox">
      <p className="settings-section__detail">
        Save <strong>.md or .txt files</strong> into the <code>inbox</code> folder inside your journal folder — from an
        iOS Shortcut over iCloud Drive, a text editor on your phone, anything that can put a file in a folder — and
        Nimbrel turns each one into an entry when it opens. Consumed files are kept in <code>inbox/archive</code>.
      </p>
      <button type="button" className="settings-section__btn" disabled={busy} onClick={onSweep}>
        {busy ? "Working…" : "Sweep inbox now"}
      </button>
      <button type="button" className="settings-section__btn settings-section__space--3" onClick={onShowCaptureDoc}>
        Set up the iPhone Shortcut…
      </button>
      <p className="settings-section__detail settings-section__space--4">
        {captureFolder ? (
          <>
            Also sweeping <strong>{folderDisplayName(captureFolder)}</strong> — a capture folder outside the journal
            that the phone writes into.
          </>
        ) : (
          <>
            Journal not in iCloud Drive? Choose a <strong>capture folder</strong> that is — the phone writes there,
            and Nimbrel sweeps it exactly like the inbox, archive and all.
          </>
        )}
      </p>
      <button type="button" className="settings-section__btn" disabled={busy} onClick={onChooseCaptureFolder}>
        {captureFolder ? "Change the capture folder…" : "Choose a capture folder…"}
      </button>
      {captureFolder && (
        <button
          type="button"
          className="settings-section__btn settings-section__space--3"
          disabled={busy}
          onClick={onUseBuiltInInbox}
        >
          Use the built-in inbox only
        </button>
      )}
      <StatusLine text={status} />
    </Section>
  );
}
