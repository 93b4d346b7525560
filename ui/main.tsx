import "../assets/nimbrel.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import { installDesktopChrome } from "./host/desktopChrome";
import { applyAppearance, getAppearance } from "./preferences/preferences";

// Before the first render: the stored appearance, so the first frame already has its colours,
// and the desktop chrome that mirrors the write-chrome attribute onto the native menu bar.
applyAppearance(getAppearance());
installDesktopChrome();
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
