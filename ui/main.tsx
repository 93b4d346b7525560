import "../assets/nimbrel.css";

// The App and React are most of the interface's script, and running them held the page's first
// frame back by as long again. When the page already shows its own setup screen (index.html), they
// start once that frame is painted; otherwise at once.
const startApp = (): void => {
  import("./app/start").catch((error: unknown) => console.error("[start] the interface could not be loaded", error));
};
if (document.querySelector("[data-static-screen]")) requestAnimationFrame(() => setTimeout(startApp, 0));
else startApp();
