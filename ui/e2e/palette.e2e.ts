// The command palette and the help overlay in the real engine: the palette opens over a text
// field, finds a command by an everyday word, runs it with the field's focus and selection handed
// back, keeps its keys from the window's chords, and each help document opens in the overlay under
// its title and closes with Escape without the page beneath seeing the key. Then the same in the
// real program: a command found in the palette changes the view, and the guide opens over it.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { LINK_PRODUCT_STYLESHEETS } from "../driver/productStylesheets";
import { inPage, openPage, screenshot, startNimbrel, waitUntil, type NimbrelSession } from "../driver/nimbrel";

// A small stand-in for the App root: a text field with a selection, the palette on Ctrl+K, the
// shared chords through the real dispatch, and the overlay opened by the openDoc action. Every
// action call is recorded on window.__palette.calls.
const MOUNT = `async (load) => {
  const React = await load("react");
  const { createRoot } = await load("react-dom/client");
  const commands = await load("commands/index.ts");
  await (${LINK_PRODUCT_STYLESHEETS})();

  const state = { calls: [], fieldKeys: [], palette: [] };
  const context = {
    view: "write", desktopShell: true, apple: false, appearance: "system", fabEnabled: true,
    replayRecording: true, reflectEngagement: true, hasDayOneEntries: false, hasMarkdownEntries: false,
    editing: true, entryHasReplays: false, entryHasPhotos: false, entryHasNotes: false, notesView: "inline",
  };
  function Root() {
    const [paletteOpen, setPaletteOpen] = React.useState(false);
    const [doc, setDoc] = React.useState(null);
    const actions = React.useMemo(() => {
      const record = (member) => (...args) => state.calls.push([member, ...args, {
        focused: document.activeElement && document.activeElement.id,
        selection: [document.getElementById("field").selectionStart, document.getElementById("field").selectionEnd],
      }]);
      const names = ["newEntry", "go", "back", "openSettings", "checkUpdates", "setAppearance", "toggleFab",
        "toggleReplayRecording", "toggleReflectEngagement", "toggleNotesView", "sweepInbox", "rebuildIndex", "signalView"];
      const recorded = Object.fromEntries(names.map((name) => [name, record(name)]));
      return { ...recorded, openDoc: (id) => { record("openDoc")(id); setDoc(id); } };
    }, []);
    React.useEffect(() => {
      const onKey = (event) => {
        if (event.key.toLowerCase() === "k" && event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey) {
          event.preventDefault();
          setPaletteOpen((open) => !open);
          return;
        }
        commands.handleChordKeydown(event, (id) => commands.dispatchCommand(id, () => context, actions));
      };
      window.addEventListener("keydown", onKey);
      return () => window.removeEventListener("keydown", onKey);
    }, [actions]);
    React.useEffect(() => { state.palette.push(paletteOpen); }, [paletteOpen]);
    return React.createElement(React.Fragment, null,
      React.createElement("textarea", {
        id: "field", defaultValue: "some words to make bold",
        onKeyDown: (event) => state.fieldKeys.push(event.key),
        style: { position: "fixed", left: "20px", top: "20px", width: "400px", height: "120px" },
      }),
      doc && React.createElement(commands.DocOverlay, { doc, onClose: () => setDoc(null) }),
      paletteOpen && React.createElement(commands.Prompter, { ctx: context, actions, onClose: () => setPaletteOpen(false) }),
    );
  }
  localStorage.removeItem(commands.RECENTS_KEY);
  const container = document.createElement("div");
  document.body.append(container);
  createRoot(container).render(React.createElement(Root));
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const field = document.getElementById("field");
  field.focus();
  field.setSelectionRange(5, 10);
  window.__palette = state;
  return true;
}`;

interface PaletteState {
  calls: [string, ...unknown[]][];
  fieldKeys: string[];
  palette: boolean[];
}

describe("the command palette and the help overlay in the real engine", () => {
  let session: NimbrelSession;

  beforeAll(async () => {
    session = await startNimbrel({ page: "driver/harness.html" });
    expect(await inPage<boolean>(session, MOUNT)).toBe(true);
  });

  afterAll(async () => {
    await session?.stop();
  });

  const state = () => inPage<PaletteState>(session, "async () => window.__palette");
  const count = (css: string) => inPage<number>(session, `async () => document.querySelectorAll(${JSON.stringify(css)}).length`);
  // Keys go to whatever holds the focus, as typed keys do.
  const press = async (...keys: string[]) => (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(...keys));
  const type = async (text: string) => (await session.driver.switchTo().activeElement()).sendKeys(text);

  async function openPalette() {
    await press(Key.CONTROL, "k");
    await waitUntil(async () => (await count(".prompter__input")) === 1, "the palette to open");
    await waitUntil(
      () => inPage<boolean>(session, "async () => document.activeElement === document.querySelector('.prompter__input')"),
      "the palette's field to take the focus",
    );
  }

  it("finds a command by an everyday word and runs it on the very selection it was opened over", async () => {
    await openPalette();
    expect(await count(".prompter__section")).toBe(0);
    // A chord typed in the palette's field reaches no window listener: Ctrl+N runs nothing.
    await press(Key.CONTROL, "n");
    await type("strong");
    await waitUntil(async () => (await count(".prompter__row")) === 1, "the query to leave one row");
    const title = await inPage<string>(session, "async () => document.querySelector('.prompter__row--selected .prompter__title').textContent");
    expect(title).toBe("Bold the selection");
    await press(Key.ENTER);
    await waitUntil(async () => (await state()).calls.length > 0, "the command to run");
    const after = await state();
    expect(after.calls).toEqual([["signalView", "format.bold", { focused: "field", selection: [5, 10] }]]);
    expect(await count(".prompter")).toBe(0);

    // Reopened, the command just run heads the list; chords work again once it is closed.
    await openPalette();
    expect(await inPage<string[]>(session, "async () => [...document.querySelectorAll('.prompter__section')].map((n) => n.textContent)")).toEqual([
      "Recent",
      "Commands",
    ]);
    await press(Key.ESCAPE);
    await waitUntil(async () => (await count(".prompter")) === 0, "Escape to close the palette");
    await press(Key.CONTROL, "n");
    await waitUntil(async () => (await state()).calls.length === 2, "Ctrl+N to run once the palette is closed");
    expect((await state()).calls[1].slice(0, 1)).toEqual(["newEntry"]);
  });

  it.each([
    ["user manual", "User guide", "Nimbrel"],
    ["set up phone capture", "Capture from your phone", "Capture from your phone"],
    ["licence agreement", "Licence agreement", "Licence agreement"],
    ["privacy policy", "Privacy policy", "Privacy policy"],
    ["acknowledgements", "Acknowledgements", "Third-Party Notices"],
  ])("the palette's %j opens %j in the overlay, and Escape closes only the overlay", async (query, title, heading) => {
    await openPalette();
    await type(query);
    await waitUntil(async () => (await count(".prompter__row")) === 1, `the query ${query} to leave one row`);
    await press(Key.ENTER);
    await waitUntil(async () => (await count(".doc-overlay")) === 1, `the overlay for ${title}`);
    const shown = await inPage<{ name: string; header: string; heading: string; focus: string }>(
      session,
      `async () => ({
        name: document.querySelector(".doc-overlay").getAttribute("aria-label"),
        header: document.querySelector(".doc-overlay__title").textContent,
        heading: document.querySelector(".doc-overlay__content > h1").textContent,
        focus: document.activeElement.id,
      })`,
    );
    expect(shown).toEqual({ name: title, header: title, heading, focus: "field" });
    const keysBefore = (await state()).fieldKeys.length;
    if (title === "Acknowledgements") {
      expect(await count(".doc-overlay__content pre")).toBeGreaterThan(5);
      await screenshot(session, "doc-overlay-notices");
    }
    // The focus is back in the text field; Escape closes the overlay before the field sees it.
    await press(Key.ESCAPE);
    await waitUntil(async () => (await count(".doc-overlay")) === 0, "Escape to close the overlay");
    await type("x");
    await waitUntil(async () => (await state()).fieldKeys.includes("x", keysBefore), "the field to take the next key");
    expect((await state()).fieldKeys.slice(keysBefore)).not.toContain("Escape");
  });
});

describe("the palette in the real program", () => {
  let session: NimbrelSession;
  let journal: string;

  beforeAll(async () => {
    journal = await mkdtemp(join(tmpdir(), "nimbrel-palette-"));
    session = await startNimbrel({ settings: { rootPath: journal } });
    await openPage(session, "index.html");
    await waitUntil(
      () => session.driver.executeScript<boolean>(`return !!document.querySelector(".app__main > *")`),
      "the journal to open",
    );
  });

  afterAll(async () => {
    await session?.stop();
    await rm(journal, { recursive: true, force: true });
  });

  const shown = (css: string) => session.driver.executeScript<boolean>(`return !!document.querySelector(${JSON.stringify(css)})`);
  const press = async (...keys: string[]) => (await session.driver.switchTo().activeElement()).sendKeys(Key.chord(...keys));
  const type = async (text: string) => (await session.driver.switchTo().activeElement()).sendKeys(text);

  async function runFromPalette(query: string, title: string) {
    await press(Key.CONTROL, "k");
    await waitUntil(() => shown(".prompter__input:focus"), "the palette to open with the focus in its field");
    await type(query);
    await waitUntil(
      () => session.driver.executeScript<boolean>(
        `return document.querySelector(".prompter__row--selected .prompter__title")?.textContent === ${JSON.stringify(title)}`,
      ),
      `${title} to be selected`,
    );
    await press(Key.ENTER);
    await waitUntil(async () => !(await shown(".prompter")), "the palette to close");
  }

  it("goes to the Timeline and opens the user guide over it; Escape closes only the guide", async () => {
    await runFromPalette("timeline", "Go to Timeline");
    await waitUntil(() => shown(".timeline-view"), "the Timeline");
    await runFromPalette("manual", "Open the user manual");
    await waitUntil(() => shown('.doc-overlay[aria-label="User guide"]'), "the user guide");
    await press(Key.ESCAPE);
    await waitUntil(async () => !(await shown(".doc-overlay")), "the guide to close");
    expect(await shown(".timeline-view")).toBe(true);
  });
});
