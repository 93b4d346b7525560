// The stylesheet in the real engine, on the product's own page: the theme tokens follow the
// appearance attribute on the root element, the four faces of the body typeface load from the
// embedded assets, the icons are served, and the setup screen is kept as a screenshot in each
// theme for a person to look at.
import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { inPage, screenshot, startNimbrel, waitUntil } from "../driver/nimbrel";
import type { NimbrelSession } from "../driver/nimbrel";

const LIGHT = {
  "--color-bg": "#F8F5F0",
  "--color-text": "#1A1A1A",
  "--color-accent": "#C4832A",
  "--color-highlight": "rgba(196, 131, 42, .16)",
  "--color-danger": "#C0392B",
  "--shadow-md": "0 4px 6px rgba(0,0,0,.05), 0 2px 4px rgba(0,0,0,.04)",
};

const DARK = {
  "--color-bg": "#101113",
  "--color-text": "#E9E6DF",
  "--color-accent": "#E8853B",
  "--color-highlight": "rgba(232, 133, 59, .18)",
  "--color-danger": "#E05545",
  "--shadow-md": "0 4px 6px rgba(0,0,0,.3)",
};

// Shared by both themes; the navigation height is gone because the page runs in the desktop shell.
const FIXED = {
  "--font-body": '"iA Writer Duo S", "Courier New", monospace',
  "--measure": "680px",
  "--nav-height": "0px",
  "--space-8": "2rem",
};

const FACES = [
  { style: "normal", weight: "400", file: "/fonts/iAWriterDuoS-Regular.woff2" },
  { style: "italic", weight: "400", file: "/fonts/iAWriterDuoS-Italic.woff2" },
  { style: "normal", weight: "700", file: "/fonts/iAWriterDuoS-Bold.woff2" },
  { style: "italic", weight: "700", file: "/fonts/iAWriterDuoS-BoldItalic.woff2" },
];

interface ThemeReading {
  tokens: Record<string, string>;
  screen: string;
  button: string;
  settingsDanger: string;
  paletteScrim: string;
}

// The engine keeps a custom property's text as written, give or take blanks and letter case.
function normalised(values: Record<string, string>): Record<string, string> {
  return Object.fromEntries(
    Object.entries(values).map(([name, value]) => [name, value.trim().replace(/\s*,\s*/g, ",").toLowerCase()]),
  );
}

// Page code: waits until every finite animation and transition of the page has finished (the
// colours ease between themes), after the style change that starts them has been taken in.
const TRANSITIONS_DONE = `async () => {
  void getComputedStyle(document.documentElement).color;
  void document.body.offsetHeight;
  const finite = document.getAnimations().filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity);
  await Promise.all(finite.map((animation) => animation.finished.catch(() => undefined)));
}`;

describe("the stylesheet in the real engine", () => {
  let session: NimbrelSession;

  // With no journal folder in "nimbrel.json" the page shows the folder-setup screen.
  beforeAll(async () => {
    session = await startNimbrel();
    await waitUntil(
      () => inPage<boolean>(session, `async () => !!document.querySelector(".folder-setup__button")`),
      "the setup screen",
      30_000,
    );
  });

  afterAll(async () => {
    await session?.stop();
  });

  async function readTheme(theme: string | null): Promise<ThemeReading> {
    return inPage<ThemeReading>(
      session,
      `async (_load, theme, names) => {
        const root = document.documentElement;
        if (theme === null) root.removeAttribute("data-theme");
        else root.setAttribute("data-theme", theme);
        // The button eases into its new colour; read it once the transition is over.
        await (${TRANSITIONS_DONE})();
        const probe = (className) => {
          const element = document.createElement("button");
          element.className = className;
          document.body.append(element);
          return element;
        };
        const danger = probe("settings-section__btn settings-section__btn--danger");
        const scrim = probe("prompter__scrim");
        const style = getComputedStyle(root);
        const reading = {
          tokens: Object.fromEntries(names.map((name) => [name, style.getPropertyValue(name)])),
          screen: getComputedStyle(document.querySelector(".folder-setup")).backgroundColor,
          button: getComputedStyle(document.querySelector(".folder-setup__button")).backgroundColor,
          settingsDanger: getComputedStyle(danger).color,
          paletteScrim: getComputedStyle(scrim).backgroundColor,
        };
        danger.remove();
        scrim.remove();
        return reading;
      }`,
      theme,
      [...Object.keys(LIGHT), ...Object.keys(FIXED)],
    );
  }

  it.each([
    ["no appearance attribute", null, LIGHT, "rgb(248, 245, 240)", "rgb(196, 131, 42)", "rgba(0, 0, 0, 0.08)"],
    ["an appearance other than dark", "sepia", LIGHT, "rgb(248, 245, 240)", "rgb(196, 131, 42)", "rgba(0, 0, 0, 0.08)"],
    ["the dark appearance", "dark", DARK, "rgb(16, 17, 19)", "rgb(232, 133, 59)", "rgba(0, 0, 0, 0.28)"],
  ])("with %s the tokens and the screens take that theme", async (_what, theme, colours, screen, button, scrim) => {
    const reading = await readTheme(theme);
    expect(normalised(reading.tokens)).toEqual(normalised({ ...colours, ...FIXED }));
    expect(reading.screen).toBe(screen);
    expect(reading.button).toBe(button);
    expect(reading.paletteScrim).toBe(scrim);
    // The Settings danger button keeps its own red while the danger token changes.
    expect(reading.settingsDanger).toBe("rgb(192, 57, 43)");
  });

  it("loads the four faces of the body typeface from the embedded fonts, with no fallback", async () => {
    const fonts = await inPage<{
      matched: number[];
      faces: { style: string; weight: string; status: string }[];
      sources: string[];
      body: { wide: number; narrow: number };
      fallback: { wide: number; narrow: number };
    }>(
      session,
      `async (_load, faces) => {
        const matched = await Promise.all(
          faces.map((face) => document.fonts.load(face.style + " " + face.weight + ' 20px "iA Writer Duo S"').then((found) => found.length)),
        );
        const declared = [...document.fonts]
          .filter((face) => face.family.replace(/["']/g, "") === "iA Writer Duo S")
          .map((face) => ({ style: face.style, weight: face.weight, status: face.status }));
        const sources = [...document.styleSheets]
          .flatMap((sheet) => [...sheet.cssRules])
          .filter((rule) => rule instanceof CSSFontFaceRule)
          .map((rule) => rule.style.getPropertyValue("src"));
        // The face is duospaced: "m" is half as wide again as "i". A monospaced fallback would
        // give both the same width.
        const measure = (family) => {
          const width = (text) => {
            const line = document.createElement("span");
            line.className = "prose";
            line.style.position = "absolute";
            line.style.whiteSpace = "nowrap";
            if (family) line.style.fontFamily = family;
            line.textContent = text;
            document.body.append(line);
            const measured = line.getBoundingClientRect().width;
            line.remove();
            return measured;
          };
          return { wide: width("mmmmmmmmmm"), narrow: width("iiiiiiiiii") };
        };
        return { matched, faces: declared, sources, body: measure(""), fallback: measure('"Courier New", monospace') };
      }`,
      FACES,
    );
    expect(fonts.matched).toEqual([1, 1, 1, 1]);
    expect(fonts.faces).toEqual(
      expect.arrayContaining(FACES.map(({ style, weight }) => ({ style, weight, status: "loaded" }))),
    );
    expect(fonts.faces).toHaveLength(4);
    for (const { file } of FACES) expect(fonts.sources.some((source) => source.includes(file)), file).toBe(true);
    expect(fonts.body.wide / fonts.body.narrow).toBeCloseTo(1.5, 1);
    expect(fonts.fallback.wide).toBeCloseTo(fonts.fallback.narrow, 0);
  });

  it("serves the page icon and its two raster sizes", async () => {
    const icons = await inPage<{ path: string; status: number; type: string; head: number[] }[]>(
      session,
      `async () => Promise.all(["/icons/icon.svg", "/icons/icon-192.png", "/icons/icon-512.png"].map(async (path) => {
        const response = await fetch(path);
        const bytes = new Uint8Array(await response.arrayBuffer());
        return { path, status: response.status, type: response.headers.get("Content-Type") ?? "", head: [...bytes.slice(0, 4)] };
      }))`,
    );
    expect(icons.map(({ path, status }) => [path, status])).toEqual([
      ["/icons/icon.svg", 200],
      ["/icons/icon-192.png", 200],
      ["/icons/icon-512.png", 200],
    ]);
    expect(icons[0].type).toContain("image/svg+xml");
    expect(String.fromCharCode(...icons[0].head)).toBe("<svg");
    for (const png of icons.slice(1)) expect(png.head, png.path).toEqual([0x89, 0x50, 0x4e, 0x47]);
  });

  // Blocks are laid out from bare markup with the views' classes, in a 600 px wide stage, so the
  // rules are judged on their own, before and after the root switches the writing chrome off.
  it("lays out the headers, the photo strip and the previews as the views rely on", async () => {
    const layout = await inPage<Record<string, unknown>>(
      session,
      `async () => {
        const settle = ${TRANSITIONS_DONE};
        const long = "Thursday the twenty-fourth of September, late in the evening, ".repeat(4);
        const stage = document.createElement("div");
        stage.style.cssText = "position: fixed; left: 0; top: 0; width: 600px; height: 600px";
        stage.innerHTML = \`
          <div class="write-view"><div class="write-view__header" id="write-header">
            <span class="write-view__date dateline dateline--editing" id="write-date">\${long}</span>
            <div class="write-view__status"><button class="write-view__done">Done</button></div>
          </div></div>
          <div class="entry-view"><div class="entry-view__header" id="entry-header">
            <button class="entry-view__back">&lt;</button>
            <span class="entry-view__date dateline" id="entry-date">\${long}</span>
            <div class="entry-view__actions"><button aria-expanded="true">…</button></div>
          </div></div>
          <span class="dateline dateline--editing" id="bare-dateline">today</span>
          <div class="photo-strip"><div class="photo-strip__item" id="photo">
            <button class="photo-strip__remove" id="remove">×</button>
          </div></div>
          <div class="entry-card__preview" id="card-preview" style="width: 200px">\${long}</div>
          <div class="nimbrel-slide__preview" id="slide-preview" style="width: 200px">\${long.repeat(3)}</div>
          <div class="doc-overlay"><div class="doc-overlay__header" id="doc-header">
            <span class="doc-overlay__title" id="doc-title">\${long}</span>
          </div></div>\`;
        document.body.append(stage);
        const byId = (id) => stage.querySelector("#" + id);
        const style = (id) => getComputedStyle(byId(id));
        const width = (id) => Math.round(byId(id).getBoundingClientRect().width);
        const lines = (id) => Math.round(byId(id).clientHeight / parseFloat(style(id).lineHeight));
        try {
          const before = {
            writeItems: style("write-header").justifyContent,
            entryItems: style("entry-header").justifyContent,
            editingDateInHeader: style("write-date").position,
            editingDateElsewhere: style("bare-dateline").position,
            dateCut: [600 - width("write-date"), style("write-date").textOverflow, style("entry-date").textOverflow],
            titleCut: [width("doc-header") - width("doc-title"), style("doc-title").textOverflow],
            removeHidden: style("remove").opacity,
            previewLines: [lines("card-preview"), lines("slide-preview")],
          };
          byId("remove").focus();
          document.documentElement.setAttribute("data-write-chrome-hidden", "");
          await settle();
          const writing = {
            removeFocused: style("remove").opacity,
            writeHeader: style("write-header").opacity,
            headerWithOpenMenu: [style("entry-header").opacity, style("entry-header").transitionDuration],
          };
          return { ...before, ...writing };
        } finally {
          document.documentElement.removeAttribute("data-write-chrome-hidden");
          stage.remove();
        }
      }`,
    );
    expect(layout).toEqual({
      writeItems: "flex-end",
      entryItems: "flex-start",
      editingDateInHeader: "absolute",
      editingDateElsewhere: "relative",
      dateCut: [224, "ellipsis", "ellipsis"],
      titleCut: [128, "ellipsis"],
      removeHidden: "0",
      previewLines: [2, 6],
      removeFocused: "1",
      writeHeader: "0",
      headerWithOpenMenu: ["1", "0s"],
    });
  });

  // A corner pixel is read back only to know that the capture shows the theme just set, not an
  // earlier frame; the picture itself is for a person to judge.
  it.each([
    ["light", null, "srgb(248,245,240)"],
    ["dark", "dark", "srgb(16,17,19)"],
  ])("keeps a screenshot of the setup screen in the %s theme", async (name, theme, background) => {
    await inPage(
      session,
      `async (_load, theme) => {
        if (theme === null) document.documentElement.removeAttribute("data-theme");
        else document.documentElement.setAttribute("data-theme", theme);
        await document.fonts.ready;
        // Let the colours finish easing and the engine paint them before the window is captured.
        await (${TRANSITIONS_DONE})();
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      }`,
      theme,
    );
    const file = await screenshot(session, `style-setup-${name}`);
    const corner = execFileSync("convert", [file, "-format", "%[pixel:p{8,8}]", "info:"], { encoding: "utf8" });
    expect(corner.trim()).toBe(background);
  });
});
