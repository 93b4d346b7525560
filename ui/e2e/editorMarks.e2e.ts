// The editor's Markdown marks are faded by the alpha of their colour rather than by opacity (which
// makes each of them a layer of its own to the engine): on screen they must look exactly as the
// opacity fade did, nested marks, marks in struck-through text and note markers included.
import { afterAll, beforeAll, expect, it } from "vitest";
import { decodePng, pixelDifference } from "../driver/pngPixels";
import { LINK_PRODUCT_STYLESHEETS } from "../driver/productStylesheets";
import { inPage, startNimbrel } from "../driver/nimbrel";
import type { NimbrelSession } from "../driver/nimbrel";

const BODY = [
  "# A **heading** with `code` and ==marks==",
  "",
  "Some **bold**, *em*, ~~gone~~, ==bright== and `x` with \\[ escapes \\] and [a link](https://example.org).",
  "",
  "- item *one* [^n1]",
  "1. two ==**both**==",
  "",
  "```js",
  "const a = 1;",
  "```",
  "",
  "![alt *it*](photo_001.jpg) and [x **y**](z)",
  "",
  "Words `code [` \\* more ~~a **b** c~~ *i **b** i*",
  "",
  "~~struck \\* and [^n1] and `c` ==h== [l](u)~~ ==a ~~b~~ c== **~~d~~**",
  "",
  "[^n1]: A *note* with `code`.",
].join("\n");

// The marks' rules as they were, faded by opacity; appended to the product's stylesheet.
const OPACITY_FADE = [
  ".md-mark { color: var(--color-text-secondary) !important; opacity: .35 !important; }",
  ".md-escape { color: var(--color-text-secondary) !important; opacity: .4 !important; }",
  ".md-fn-marker .md-mark { color: color-mix(in srgb, var(--color-accent) 55%, var(--color-bg)) !important; opacity: 1 !important; }",
];

// Under load the engine antialiases the highlights' rounded corners one of two ways from one paint
// to the next (a step of 3 between two shots of the same rules), which says nothing of the marks:
// every shot squares them.
const STEADY_CORNERS = ".md-highlight { border-radius: 0 !important; }";

let session: NimbrelSession;

beforeAll(async () => {
  session = await startNimbrel({ page: "driver/harness.html" });
  await inPage(
    session,
    `async (load, body) => {
      const React = await load("react");
      const { createRoot } = await load("react-dom/client");
      const { WriteArea } = await load("editor/WriteArea.tsx");
      await (${LINK_PRODUCT_STYLESHEETS})();
      await document.fonts.ready;
      const container = document.createElement("div");
      container.style.cssText = "position:fixed;left:0;top:0;width:900px;height:760px;display:flex;flex-direction:column";
      document.body.append(container);
      createRoot(container).render(React.createElement(WriteArea, { body, onBodyChange: () => {}, replayRef: null, onImageFiles: () => {} }));
      while (!container.querySelector(".write-area__render .md-escape")) await new Promise((resolve) => setTimeout(resolve, 20));
      // The blinking caret would make two screenshots differ.
      container.querySelector(".write-area__caret").style.display = "none";
    }`,
    BODY,
  );
});

afterAll(async () => {
  await session?.stop();
});

// Adds the rules at the end of the product's stylesheet (removing those added before) and takes a
// screenshot once the change is painted.
async function shotWith(rules: string[]): Promise<string> {
  await inPage(
    session,
    `async (_load, rules, steadyCorners) => {
      const sheet = document.querySelector("link[data-product-stylesheet]").sheet;
      for (; window.__addedRules > 0; window.__addedRules--) sheet.deleteRule(sheet.cssRules.length - 1);
      window.__addedRules = 0;
      for (const rule of [steadyCorners, ...rules]) {
        sheet.insertRule(rule, sheet.cssRules.length);
        window.__addedRules++;
      }
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    }`,
    rules,
    STEADY_CORNERS,
  );
  return session.driver.takeScreenshot();
}

it("shows every mark as the opacity fade did, to within a rounding step", async () => {
  const opacity = decodePng(await shotWith(OPACITY_FADE));
  const shipped = decodePng(await shotWith([]));
  expect(pixelDifference(opacity, shipped).largest).toBeLessThanOrEqual(2);
  // The comparison sees a change of the marks at all: shown at full strength they differ plainly.
  const unfaded = decodePng(await shotWith([".md-mark, .md-escape { opacity: 1 !important; color: var(--color-text-secondary) !important; }"]));
  expect(pixelDifference(opacity, unfaded).largest).toBeGreaterThan(40);
});
