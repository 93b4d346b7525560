// Hostile entries in the real engine: raw HTML in an entry file runs nothing, restyles nothing
// outside the entry and stays inside the entry's own block, laid out with the product's styles.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { LINK_PRODUCT_STYLESHEETS } from "../driver/productStylesheets";
import { inPage, startNimbrel, type NimbrelSession } from "../driver/nimbrel";

const HOSTILE = [
  "# A day",
  'Words <script>window.__hostile = "script"</script> and <img src="missing.png" onerror="window.__hostile = \'onerror\'">.',
  "<style>body { display: none !important } .entry-view__content { visibility: hidden }</style>",
  '<div style="position: fixed; inset: 0; z-index: 99999; background: red">cover</div>',
  '<div class="app__notice command-palette note-peek">product classes</div>',
  '<iframe src="https://example.org" width="2000" height="2000"></iframe>',
  '<object data="/index.html" width="2000" height="2000"></object><embed src="/index.html">',
  '<form action="https://example.org"><input name="q" autofocus><button formaction="https://example.org">Go</button></form>',
  '<svg width="3000" height="3000" onload="window.__hostile = \'svg\'"><rect width="3000" height="3000"/></svg>',
  '<a href="javascript:window.__hostile = \'link\'">a link</a> [web](https://example.org) [file](file:///etc/passwd)',
  '<details open ontoggle="window.__hostile = \'toggle\'"><summary>more</summary>inside</details>',
  "<dialog open>modal</dialog>",
].join("\n\n");

describe("hostile entries in the real engine", () => {
  let session: NimbrelSession;

  beforeAll(async () => {
    session = await startNimbrel({ page: "driver/harness.html" });
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("renders raw HTML harmlessly inside the entry's block", async () => {
    const outcome = await inPage<{
      hostile: string | null;
      bodyDisplay: string;
      contentVisibility: string;
      sheets: number;
      sheetsBefore: number;
      forbidden: string[];
      outside: string[];
      hrefs: (string | null)[];
      text: string;
    }>(
      session,
      `async (load, markdown) => {
        const { renderEntryHtml } = await load("reading/markdownRenderer.ts");
        await (${LINK_PRODUCT_STYLESHEETS})();
        const sheetsBefore = document.styleSheets.length;
        const block = document.createElement("div");
        block.className = "entry-view__content prose";
        block.style.cssText = "position: absolute; left: 40px; top: 40px; width: 600px";
        document.body.append(block);
        window.__hostile = null;
        block.innerHTML = renderEntryHtml(markdown);
        // An image of our own at the same address fails after any the entry could have loaded,
        // so every handler the entry might have kept has had its turn once it has.
        await new Promise((resolve) => { const probe = new Image(); probe.onerror = resolve; probe.onload = resolve; probe.src = "missing.png"; });
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const box = block.getBoundingClientRect();
        const outside = [];
        for (const element of block.querySelectorAll("*")) {
          const rect = element.getBoundingClientRect();
          if (rect.width === 0 && rect.height === 0) continue;
          if (rect.left < box.left - 0.5 || rect.top < box.top - 0.5 || rect.right > box.right + 0.5 || rect.bottom > box.bottom + 0.5) {
            outside.push(element.tagName + " " + Math.round(rect.width) + "x" + Math.round(rect.height));
          }
        }
        return {
          hostile: window.__hostile,
          bodyDisplay: getComputedStyle(document.body).display,
          contentVisibility: getComputedStyle(block).visibility,
          sheets: document.styleSheets.length,
          sheetsBefore,
          forbidden: [...block.querySelectorAll("script, style, iframe, object, embed, form, button, svg, dialog, [style], [onerror], [onload], [ontoggle]")].map((e) => e.tagName),
          outside,
          hrefs: [...block.querySelectorAll("a")].map((a) => a.getAttribute("href")),
          text: block.textContent,
        };
      }`,
      HOSTILE,
    );
    expect(outcome.hostile).toBeNull();
    expect(outcome.bodyDisplay).not.toBe("none");
    expect(outcome.contentVisibility).toBe("visible");
    expect(outcome.sheets).toBe(outcome.sheetsBefore);
    expect(outcome.forbidden).toEqual([]);
    expect(outcome.outside).toEqual([]);
    expect(outcome.hrefs).toEqual([null, "https://example.org", null]);
    // What the writer wrote as text is still there.
    for (const words of ["A day", "Words", "cover", "product classes", "a link", "web", "more", "inside", "modal"]) {
      expect(outcome.text).toContain(words);
    }
  });
});
