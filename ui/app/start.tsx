// Starts the App root in the page.
import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installDesktopChrome } from "../host/desktopChrome";

// Before the first render: the desktop chrome that mirrors the write-chrome attribute onto the
// native menu bar. The stored appearance is on the page already: its inline script applied it
// before the first frame (index.html).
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
