// Settings: one scrolling page of ruled sections for the preferences, the journal and capture
// folders, the phone inbox, the two imports, index maintenance and About. Commands summon it at a
// section, which is scrolled to the top and flashed.
import { useCallback, useEffect, useRef, useState } from "react";
import { useStorage } from "../../context/StorageContext";
import { clearCaptureFolder, loadCaptureFolder, pickFolder } from "../../host/folders";
import type { DirHandle } from "../../host/storage";
import type { ImportFlowContext } from "../../imports/flowContext";
import { deleteDayOneEntries, importDayOneExport, isDayOneRecord, repairDayOneText } from "../../imports/dayOne";
import { chooseCaptureFolder, sweepInboxNow } from "../../imports/inboxFlows";
import {
  clearDisarmTimer,
  deleteMarkdownEntries,
  importMarkdownFolder,
  isMarkdownRecord,
} from "../../imports/markdownImport";
import { AboutSection } from "./AboutSection";
import { InboxSection, JournalFolderSection } from "./FolderSections";
import { DayOneSection, MaintenanceSection, MarkdownSection } from "./ImportSections";
import { rebuildIndexNow } from "./maintenanceFlows";
import { AppearanceSection, ReflectSection, ReplaySection, WritingSection } from "./PreferenceSections";
import { useMounted } from "../../react/useMounted";
import { useSettingsPreferences } from "./preferenceRows";
import { useSummons, type SettingsFocus } from "./useSummons";

export type { SettingsSectionId } from "./settingsParts";
export { SUMMONED_CLASS, type SettingsFocus } from "./useSummons";

export interface SettingsViewProps {
  onFolderPicked: (folder: DirHandle) => void | Promise<void>;
  onShowDoc: (doc: string) => void;
  updateCheckNonce: number;
  focus: SettingsFocus | null;
}

export function SettingsView({ onFolderPicked, onShowDoc, updateCheckNonce, focus }: SettingsViewProps) {
  const { root, index, reloadIndex, updateIndex } = useStorage();

  const [preferences, setPreference] = useSettingsPreferences();
  const [importStatus, setImportStatus] = useState<string | null>(null);
  const [inboxStatus, setInboxStatus] = useState<string | null>(null);
  const [maintenanceStatus, setMaintenanceStatus] = useState<string | null>(null);
  const [busy, setBusyState] = useState(false);
  const [dayOneArmed, setDayOneArmed] = useState(false);
  const [markdownArmed, setMarkdownArmed] = useState(false);
  const [captureFolder, setCaptureFolder] = useState<DirHandle | null>(null);

  const viewRef = useRef<HTMLDivElement>(null);
  // Mirrors the busy flag for clicks that arrive before the page has re-rendered.
  const busyNow = useRef(false);
  const mounted = useMounted();

  useEffect(() => {
    let live = true;
    loadCaptureFolder().then(
      (folder) => {
        if (live) setCaptureFolder(folder);
      },
      () => undefined,
    );
    return () => {
      live = false;
      // The markdown delete disarms itself after a while; a page that is gone has nothing to disarm.
      clearDisarmTimer({ value: false, set: setMarkdownArmed });
    };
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
      if (!mounted()) return;
      setCaptureFolder(null);
      setInboxStatus("Back to the built-in inbox only.");
    } catch {
      // Not reported, as above.
    }
  };

  const preferenceProps = { preferences, setPreference };
  return (
    <div ref={viewRef} className="settings-view scroll-gutter scroll-gutter--thumb">
      <header className="settings-view__header">
        <h1 className="settings-view__title">Settings</h1>
      </header>
      <AppearanceSection {...preferenceProps} />
      <WritingSection {...preferenceProps} />
      <ReplaySection {...preferenceProps} />
      <ReflectSection {...preferenceProps} />
      <JournalFolderSection root={root} onChange={() => void changeJournalFolder()} />
      <InboxSection
        busy={busy}
        captureFolder={captureFolder}
        status={inboxStatus}
        onSweep={() => runFlow(() => sweepInboxNow(flowContext(setInboxStatus)))}
        onShowCaptureDoc={() => onShowDoc("capture")}
        onChooseCaptureFolder={() =>
          runFlow(() => chooseCaptureFolder({ root, status: setInboxStatus, setCaptureFolder }))
        }
        onUseBuiltInInbox={() => runFlow(revertToBuiltInInbox)}
      />
      <DayOneSection
        busy={busy}
        count={index.filter(isDayOneRecord).length}
        armed={dayOneArmed}
        status={importStatus}
        onImport={(file) => runFlow(() => importDayOneExport(flowContext(setImportStatus), file))}
        onRepair={() => runFlow(() => repairDayOneText(flowContext(setImportStatus)))}
        onDelete={() =>
          runFlow(() => deleteDayOneEntries(flowContext(setImportStatus, { value: dayOneArmed, set: setDayOneArmed })))
        }
      />
      <MarkdownSection
        busy={busy}
        count={index.filter(isMarkdownRecord).length}
        armed={markdownArmed}
        onImport={() => runFlow(() => importMarkdownFolder(flowContext(setImportStatus)))}
        onDelete={() =>
          runFlow(() =>
            deleteMarkdownEntries(flowContext(setImportStatus, { value: markdownArmed, set: setMarkdownArmed })),
          )
        }
      />
      <MaintenanceSection
        busy={busy}
        status={maintenanceStatus}
        onRebuild={() => runFlow(() => rebuildIndexNow(flowContext(setMaintenanceStatus)))}
      />
      <div id="settings-about">
        <AboutSection onShowDoc={onShowDoc} updateCheckNonce={updateCheckNonce} />
      </div>
    </div>
  );
}
