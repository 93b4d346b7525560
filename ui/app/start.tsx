// Starts the App root in the page.
import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installDesktopChrome } from "../host/desktopChrome";
import { applyAppearance, getAppearance } from "../preferences/preferences";

// Before the first render: the stored appearance, so the first frame already has its colours,
// and the desktop chrome that mirrors the write-chrome attribute onto the native menu bar.
applyAppearance(getAppearance());
installDesktopChrome();
// Rendered at once rather than in a later task, so the first screen is there in the next frame:
// a frame painted empty delays the next one by far more than this. The first render replaces the
// page's own setup screen, where there is one, with the same screen.
const root = createRoot(document.getElementById("root")!);
flushSync(() =>
  root.render(
    <StrictMode>
      <App />
    </StrictMode>,
  ),
);
