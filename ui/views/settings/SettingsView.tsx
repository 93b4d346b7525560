// Settings: one scrolling page of ruled sections for the preferences, the journal and capture
// folders, the phone inbox, the two imports, index maintenance and About. Commands summon it at a
// section, which is scrolled to the top and flashed.
import { useCallback, useEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { useStorage } from "../../context/StorageContext";
import { clearCaptureFolder, loadCaptureFolder, pickFolder } from "../../host/folders";
import { folderDisplayName, type DirHandle } from "../../host/storage";
import { ITALIC_MARKER_KEY } from "../../editor/formatting";
import { RECORD_REPLAY_KEY, isReplayRecordingOn } from "../../journal/replayRecorder";
import { REFLECT_ENGAGEMENT_KEY, isReflectEngagementOn } from "../../reflect/engagement";
import type { ImportFlowContext } from "../../imports/flowContext";
import { deleteDayOneEntries, importDayOneExport, isDayOneRecord, repairDayOneText } from "../../imports/dayOne";
import { chooseCaptureFolder, sweepInboxNow } from "../../imports/inboxFlows";
import {
  clearDisarmTimer,
  deleteMarkdownEntries,
  importMarkdownFolder,
  isMarkdownRecord,
} from "../../imports/markdownImport";
import {
  PREFS_CHANGED_EVENT,
  applyAppearance,
  getAppearance,
  getNotesView,
  isNewEntryButtonEnabled,
  readPreference,
  setNewEntryButtonEnabled,
  setNotesView,
  storeAppearance,
  writePreference,
} from "../../preferences/preferences";
import { AboutSection } from "./AboutSection";
import { rebuildIndexNow } from "./maintenanceFlows";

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

export interface SettingsFocus {
  /** A `SettingsSectionId`; an id without a section does nothing. */
  section: string;
  /** When the summons was made, in ms; a new nonce summons again, even the same section. */
  nonce: number;
}

export interface SettingsViewProps {
  onFolderPicked: (folder: DirHandle) => void | Promise<void>;
  onShowDoc: (doc: string) => void;
  updateCheckNonce: number;
  focus: SettingsFocus | null;
}

export const SUMMONED_CLASS = "settings-section--summoned";
const SUMMON_MS = 1500;

const APPEARANCES: ReadonlyArray<readonly [value: string, label: string]> = [
  ["light", "Light"],
  ["dark", "Dark"],
  ["system", "System"],
];

function readUnderscoreItalics(): boolean {
  return readPreference(ITALIC_MARKER_KEY) === "_";
}

function readTraditionalNotes(): boolean {
  return getNotesView() === "traditional";
}

export function SettingsView({ onFolderPicked, onShowDoc, updateCheckNonce, focus }: SettingsViewProps) {
  const { root, index, reloadIndex, updateIndex } = useStorage();

  const [appearance, setAppearance] = useState(getAppearance);
  const [recordReplay, setRecordReplay] = useState(isReplayRecordingOn);
  const [pen, setPen] = useState(isNewEntryButtonEnabled);
  const [reflectEngagement, setReflectEngagement] = useState(isReflectEngagementOn);
  const [underscoreItalics, setUnderscoreItalics] = useState(readUnderscoreItalics);
  const [traditionalNotes, setTraditionalNotes] = useState(readTraditionalNotes);
  const [importStatus, setImportStatus] = useState<string | null>(null);
  const [inboxStatus, setInboxStatus] = useState<string | null>(null);
  const [maintenanceStatus, setMaintenanceStatus] = useState<string | null>(null);
  const [busy, setBusyState] = useState(false);
  const [dayOneArmed, setDayOneArmed] = useState(false);
  const [markdownArmed, setMarkdownArmed] = useState(false);
  const [captureFolder, setCaptureFolder] = useState<DirHandle | null>(null);

  const viewRef = useRef<HTMLDivElement>(null);
  const dayOneInput = useRef<HTMLInputElement>(null);
  // Mirrors the busy flag for clicks that arrive before the page has re-rendered.
  const busyNow = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    let live = true;
    loadCaptureFolder().then(
      (folder) => {
        if (live) setCaptureFolder(folder);
      },
      () => undefined,
    );
    return () => {
      live = false;
      mounted.current = false;
      // The markdown delete disarms itself after a while; a page that is gone has nothing to disarm.
      clearDisarmTimer({ value: false, set: setMarkdownArmed });
    };
  }, []);

  // Every value shown is written back at once, so a change here takes effect everywhere and the
  // first visit stores the defaults.
  useEffect(() => {
    applyAppearance(appearance);
    storeAppearance(appearance);
  }, [appearance]);
  useEffect(() => writePreference(RECORD_REPLAY_KEY, recordReplay ? "on" : "off"), [recordReplay]);
  useEffect(() => writePreference(REFLECT_ENGAGEMENT_KEY, reflectEngagement ? "on" : "off"), [reflectEngagement]);
  useEffect(() => writePreference(ITALIC_MARKER_KEY, underscoreItalics ? "_" : "*"), [underscoreItalics]);
  useEffect(() => setNewEntryButtonEnabled(pen), [pen]);

  // The palette's preference commands change storage while the page is open.
  useEffect(() => {
    const reread = () => {
      setAppearance(getAppearance());
      setRecordReplay(isReplayRecordingOn());
      setPen(isNewEntryButtonEnabled());
      setReflectEngagement(isReflectEngagementOn());
      setUnderscoreItalics(readUnderscoreItalics());
      setTraditionalNotes(readTraditionalNotes());
    };
    window.addEventListener(PREFS_CHANGED_EVENT, reread);
    return () => window.removeEventListener(PREFS_CHANGED_EVENT, reread);
  }, []);

  useSummons(viewRef, focus);

  const setBusy = useCallback((on: boolean) => {
    busyNow.current = on;
    setBusyState(on);
  }, []);

  function flowContext(status: (text: string) => void, armed?: ImportFlowContext["armed"]): ImportFlowContext {
    return { root, index, reload: reloadIndex, updateIndex, busy: setBusy, status, armed };
  }

  function runFlow(flow: () => Promise<void>) {
    if (busyNow.current) return;
    void flow().catch((error: unknown) => console.error("[settings] operation failed", error));
  }

  const changeJournalFolder = async () => {
    try {
      const folder = await pickFolder();
      if (folder) await onFolderPicked(folder);
    } catch {
      // The page keeps showing the folder it showed; adopting a folder reports its own trouble.
    }
  };

  const revertToBuiltInInbox = async () => {
    try {
      await clearCaptureFolder();
      if (!mounted.current) return;
      setCaptureFolder(null);
      setInboxStatus("Back to the built-in inbox only.");
    } catch {
      // Not reported, as above.
    }
  };

  const dayOneCount = index.filter(isDayOneRecord).length;
  const markdownCount = index.filter(isMarkdownRecord).length;

  return (
    <div ref={viewRef} className="settings-view scroll-gutter scroll-gutter--thumb">
      <header className="settings-view__header">
        <h1 className="settings-view__title">Settings</h1>
      </header>

      <Section id="appearance" title="Appearance">
        <div className="appearance-toggle">
          {APPEARANCES.map(([value, label]) => (
            <button
              key={value}
              type="button"
              className={"appearance-toggle__btn" + (appearance === value ? " appearance-toggle__btn--active" : "")}
              onClick={() => setAppearance(value)}
            >
              {label}
            </button>
          ))}
        </div>
        <Toggle label="Show the new-entry button" checked={pen} onChange={setPen} />
        <p className="settings-section__hint">
          {"The floating pen on the Timeline, Nimbrel, Reflect and Settings screens. Switch it off for a bare interface — File ▸ New Entry (" +
            "Ctrl+N" +
            ") always works."}
        </p>
      </Section>

      <Section id="writing" title="Writing">
        <Toggle label="Write italics with underscores" checked={underscoreItalics} onChange={setUnderscoreItalics} />
        <p className="settings-section__hint">
          {"The italic command writes _like this_ instead of *like this*. " +
            "Both notations always read as italics, and toggling italics off removes whichever marker the text wears."}
        </p>
        <Toggle
          label="Read footnotes traditionally"
          checked={traditionalNotes}
          onChange={(on) => {
            setTraditionalNotes(on);
            setNotesView(on ? "traditional" : "inline");
          }}
        />
        <p className="settings-section__hint">
          Responses and notes read as numbered footnotes — small raised references in the text, the notes listed at
          the foot of the entry. Switched off, each note sits under its own sentence wearing its date. The file is
          identical either way.
        </p>
      </Section>

      <Section id="replay" title="Replay">
        <Toggle label="Record writing process" checked={recordReplay} onChange={setRecordReplay} />
        <p className="settings-section__hint">
          Capture keystrokes, pauses, and revisions while you write so you can watch entries unfold later. Replays live
          in your journal folder and never leave your device.
        </p>
      </Section>

      <Section id="reflect" title="Reflect">
        <Toggle label="Respond to highlights and notes" checked={reflectEngagement} onChange={setReflectEngagement} />
        <p className="settings-section__hint">
          {"Show the highlight, show-less, and note controls on Reflect, and let what it surfaces adapt to them. Not for everyone — switch off and the controls disappear, nothing is counted, and only your highlights (==marked text== in the entries themselves) keep their gentle weight. Feedback you've already given stays untouched in your journal folder, waiting if you ever switch back on."}
        </p>
      </Section>

      <Section id="folder" title="Journal Folder">
        <p className="settings-section__value">{folderDisplayName(root)}</p>
        <button type="button" className="settings-section__btn" onClick={() => void changeJournalFolder()}>
          Change folder…
        </button>
      </Section>

      <Section id="inbox" title="Phone inbox">
        <p className="settings-section__detail">
          Save <strong>.md or .txt files</strong> into the <code>inbox</code> folder inside your journal folder — from an
          iOS Shortcut over iCloud Drive, a text editor on your phone, anything that can put a file in a folder — and
          Nimbrel turns each one into an entry when it opens. Consumed files are kept in <code>inbox/archive</code>.
        </p>
        <button
          type="button"
          className="settings-section__btn"
          disabled={busy}
          onClick={() => runFlow(() => sweepInboxNow(flowContext(setInboxStatus)))}
        >
          {busy ? "Working…" : "Sweep inbox now"}
        </button>
        <button
          type="button"
          className="settings-section__btn settings-section__space--3"
          onClick={() => onShowDoc("capture")}
        >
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
        <button
          type="button"
          className="settings-section__btn"
          disabled={busy}
          onClick={() => runFlow(() => chooseCaptureFolder({ root, status: setInboxStatus, setCaptureFolder }))}
        >
          {captureFolder ? "Change the capture folder…" : "Choose a capture folder…"}
        </button>
        {captureFolder && (
          <button
            type="button"
            className="settings-section__btn settings-section__space--3"
            disabled={busy}
            onClick={() => runFlow(revertToBuiltInInbox)}
          >
            Use the built-in inbox only
          </button>
        )}
        <StatusLine text={inboxStatus} />
      </Section>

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
            if (file) runFlow(() => importDayOneExport(flowContext(setImportStatus), file));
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
        {dayOneCount > 0 && (
          <>
            <button
              type="button"
              className="settings-section__btn settings-section__space--3"
              disabled={busy}
              onClick={() => runFlow(() => repairDayOneText(flowContext(setImportStatus)))}
            >
              Repair Day One text…
            </button>
            <DeleteImportedButton
              kind="Day One"
              count={dayOneCount}
              armed={dayOneArmed}
              busy={busy}
              onClick={() =>
                runFlow(() =>
                  deleteDayOneEntries(flowContext(setImportStatus, { value: dayOneArmed, set: setDayOneArmed })),
                )
              }
            />
          </>
        )}
        <StatusLine text={importStatus} />
      </Section>

      <Section id="markdown" title="Import Markdown folder">
        <p className="settings-section__detail">
          Import a folder of <strong>.md files</strong> (Obsidian, iA Writer, Bear, etc.). Subfolders are scanned
          recursively. Dates are taken from YAML frontmatter if present, otherwise from the file's modification date.
        </p>
        <button
          type="button"
          className="settings-section__btn"
          disabled={busy}
          onClick={() => runFlow(() => importMarkdownFolder(flowContext(setImportStatus)))}
        >
          {busy ? "Importing…" : "Select folder…"}
        </button>
        {markdownCount > 0 && (
          <DeleteImportedButton
            kind="markdown"
            count={markdownCount}
            armed={markdownArmed}
            busy={busy}
            onClick={() =>
              runFlow(() =>
                deleteMarkdownEntries(flowContext(setImportStatus, { value: markdownArmed, set: setMarkdownArmed })),
              )
            }
          />
        )}
      </Section>

      <Section id="maintenance" title="Maintenance">
        <p className="settings-section__detail">
          The timeline runs on an index built from your entry files. If it ever drifts from what's really in the folder
          — files edited in another app, iCloud conflict copies, entries that seem to be missing — rebuild it. Nothing
          in your entries is touched; the index is remade from them.
        </p>
        <button
          type="button"
          className="settings-section__btn"
          disabled={busy}
          onClick={() => runFlow(() => rebuildIndexNow(flowContext(setMaintenanceStatus)))}
        >
          {busy ? "Working…" : "Rebuild index"}
        </button>
        <StatusLine text={maintenanceStatus} />
      </Section>

      <div id="settings-about">
        <AboutSection onShowDoc={onShowDoc} updateCheckNonce={updateCheckNonce} />
      </div>
    </div>
  );
}

function Section({ id, title, children }: { id: SettingsSectionId; title: string; children: ReactNode }) {
  return (
    <section id={`settings-${id}`} className="settings-section">
      <h2 className="settings-section__title">{title}</h2>
      {children}
    </section>
  );
}

function Toggle({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="settings-toggle">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.currentTarget.checked)} />
      <span className="settings-toggle__label">{label}</span>
    </label>
  );
}

// Deleting what an import brought in takes two presses: the first arms the button (the flow
// disarms it again after a while), the second deletes.
function DeleteImportedButton(props: { kind: string; count: number; armed: boolean; busy: boolean; onClick: () => void }) {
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

function StatusLine({ text }: { text: string | null }) {
  if (text === null) return null;
  return <p className="settings-section__detail settings-section__status settings-section__space--2">{text}</p>;
}

/**
 * Scrolls to and flashes the summoned section once per nonce. A second summons before the flash
 * ends starts it afresh, so the earlier summons' timer never cuts the later one short.
 */
function useSummons(viewRef: RefObject<HTMLDivElement>, focus: SettingsFocus | null) {
  const handledNonce = useRef<number | null>(null);
  const flash = useRef<{ element: HTMLElement; timer: ReturnType<typeof setTimeout> } | null>(null);

  useEffect(() => {
    if (!focus || focus.nonce === handledNonce.current) return;
    handledNonce.current = focus.nonce;
    const view = viewRef.current;
    const element = document.getElementById(`settings-${focus.section}`);
    if (!view || !element || !view.contains(element)) return;

    if (flash.current) {
      clearTimeout(flash.current.timer);
      flash.current.element.classList.remove(SUMMONED_CLASS);
    }
    const top = element.getBoundingClientRect().top - view.getBoundingClientRect().top + view.scrollTop;
    if (typeof view.scrollTo === "function") view.scrollTo({ top, behavior: "smooth" });
    // Reading the layout between removing and adding the class restarts the flash's animation.
    void element.offsetWidth;
    element.classList.add(SUMMONED_CLASS);
    flash.current = {
      element,
      timer: setTimeout(() => {
        element.classList.remove(SUMMONED_CLASS);
        flash.current = null;
      }, SUMMON_MS),
    };
  }, [focus, viewRef]);

  useEffect(
    () => () => {
      if (flash.current) clearTimeout(flash.current.timer);
      flash.current = null;
    },
    [],
  );
}
