import "../assets/nimbrel.css";
import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { installDesktopChrome } from "./host/desktopChrome";
import { FolderSetup } from "./views/setup/FolderSetup";
import { loadRootFolder, saveRootFolder } from "./host/folders";
import type { DirHandle } from "./host/storage";

type Phase = { name: "loading" } | { name: "setup" } | { name: "ready"; root: DirHandle };

// The interface's start: it finds the journal folder, or asks for one. The journal's views
// render into the ready phase.
function Root() {
  const [phase, setPhase] = useState<Phase>({ name: "loading" });

  useEffect(() => {
    document.documentElement.setAttribute("data-desktop-shell", "");
    let cancelled = false;
    loadRootFolder()
      .then((root) => !cancelled && setPhase(root ? { name: "ready", root } : { name: "setup" }))
      .catch(() => !cancelled && setPhase({ name: "setup" }));
    return () => {
      cancelled = true;
    };
  }, []);

  async function chooseFolder(root: DirHandle) {
    try {
      await saveRootFolder(root);
      setPhase({ name: "ready", root });
    } catch (error) {
      console.error("[setup] could not remember the journal folder", error);
    }
  }

  if (phase.name === "setup") return <FolderSetup onSelect={chooseFolder} />;
  return null;
}

installDesktopChrome();
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
