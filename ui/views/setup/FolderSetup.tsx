// The first-run screen: asks for the journal folder and hands the choice to its owner, who saves
// it and opens the journal.
import { pickFolder } from "../../host/folders";
import type { DirHandle } from "../../host/storage";
import { SetupFrame } from "./SetupFrame";

export interface FolderSetupProps {
  onSelect: (handle: DirHandle) => void;
}

export function FolderSetup({ onSelect }: FolderSetupProps) {
  const choose = async () => {
    try {
      const handle = await pickFolder();
      if (handle) onSelect(handle);
    } catch (error) {
      console.error("[folder-setup] choosing a folder failed", error);
    }
  };

  return (
    <SetupFrame>
      <p className="folder-setup__description">
        Nimbrel saves your journal as plain Markdown files in a folder you choose — stored in
        iCloud Drive, on your device, or wherever you like.
      </p>
      <p className="folder-setup__description">Your data never touches our servers.</p>
      <button type="button" className="folder-setup__button" onClick={() => void choose()}>
        Select Nimbrel folder
      </button>
    </SetupFrame>
  );
}
