// @vitest-environment jsdom
// The page's own setup screen, shown in its first frame before the interface's script has run:
// it must be the App's screen exactly, and stand only where the App will draw that screen.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it } from "vitest";
import { FolderSetup } from "../views/setup/FolderSetup";
import { rootFolderAtStart } from "../host/folders";

const page = readFileSync(join(__dirname, "..", "index.html"), "utf8");
const templateMarkup = /<template id="setup-screen">([\s\S]*?)<\/template>/.exec(page)![1];
const inlineScript = /<script>([\s\S]*?)<\/script>/.exec(page)![1];

// The page as served: the host's start data in its head, then the body, its inline script run.
function servePage(startData: string | null, appearance: string | null): void {
  document.head.innerHTML =
    startData === null ? "" : `<script type="application/json" id="shell-start-data">${startData}</script>`;
  document.body.innerHTML = `<div id="root"></div><template id="setup-screen">${templateMarkup}</template>`;
  document.documentElement.removeAttribute("data-theme");
  localStorage.clear();
  if (appearance !== null) localStorage.setItem("nimbrel-appearance", appearance);
  new Function(inlineScript)();
}

afterEach(() => {
  document.head.innerHTML = "";
  document.body.innerHTML = "";
  localStorage.clear();
});

describe("the page's own setup screen", () => {
  it("is the App's setup screen, marked as the page's", () => {
    expect(templateMarkup.replace(' data-static-screen=""', "")).toBe(renderToStaticMarkup(<FolderSetup onSelect={() => {}} />));
  });

  it.each([
    ["no folder stored", '{"rootPath":null}', true],
    ["an empty folder path", '{"rootPath":""}', true],
    ["a value that is no path", '{"rootPath":7}', true],
    ["a folder stored", '{"rootPath":"/home/me/Journal"}', false],
    ["start data without the folder", "{}", false],
    ["damaged start data", "{rootPath", false],
    ["no start data (the App asks the store)", null, false],
  ])("with %s: shown %s", (_case, startData, shown) => {
    servePage(startData, null);
    expect(document.querySelector("#root [data-static-screen] .folder-setup__title") !== null).toBe(shown);
    // Shown exactly where the App starts on the setup screen.
    expect(rootFolderAtStart() === null).toBe(shown);
  });

  it.each([
    ["dark", "dark"],
    ["light", null],
    ["system", null],
    [null, null],
  ])("applies the stored appearance %s before the first frame", (appearance, theme) => {
    // The test engine has no colour scheme: "system" and none read as light.
    servePage('{"rootPath":null}', appearance);
    expect(document.documentElement.getAttribute("data-theme")).toBe(theme);
  });
});
