// The host program end to end: its window, the bridge's refusals and policy, link clicks, the
// native menu with its keys and items, the menu-bar command and the folder dialog.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  callHost,
  chooseMenuItem,
  harnessPage as harness,
  inPage,
  isProgramRunning,
  menuBarX,
  openedLinks,
  screenshotDesktop,
  startNimbrel,
  waitUntil,
  windowGeometry,
  windowId,
  xdotool,
  type NimbrelSession,
} from "../driver/nimbrel";

// Records what reaches the page: the host's events and the keys the page itself receives.
const recordPageInput = `async () => {
  const listening = window.__recorded !== undefined;
  window.__recorded = { events: [], keys: [] };
  if (listening) return;
  window.addEventListener("nimbrel-bridge-event", (event) => window.__recorded.events.push(event.detail));
  window.addEventListener("keydown", (event) => window.__recorded.keys.push((event.ctrlKey ? "ctrl+" : "") + event.key));
}`;

async function recorded(session: NimbrelSession): Promise<{ events: unknown[]; keys: string[] }> {
  return inPage(session, "async () => window.__recorded");
}

describe("the window and the bridge", () => {
  let session: NimbrelSession;

  beforeAll(async () => {
    session = await startNimbrel({ page: harness });
  });
  afterAll(async () => {
    await session?.stop();
  });

  it("opens a 1024 x 768 window titled Nimbrel, centred, that cannot shrink below 640 x 480", async () => {
    const id = await windowId(session);
    expect(await xdotool(session, "getwindowname", id)).toBe("Nimbrel");
    const first = await windowGeometry(session);
    expect([first.width, first.height]).toEqual([1024, 768]);
    // The screen is 1280 wide; the frame adds a pixel or two on each side.
    expect(Math.abs(first.x + first.width / 2 - 640)).toBeLessThanOrEqual(4);

    await xdotool(session, "windowsize", id, "300", "200");
    const shrunk = await waitUntil(async () => {
      const now = await windowGeometry(session);
      return now.width !== 1024 ? now : undefined;
    }, "the window to take its new size");
    expect([shrunk.width, shrunk.height]).toEqual([640, 480]);
    await xdotool(session, "windowsize", id, "1024", "768");
  });

  it("answers refused and malformed commands with the host's own texts", async () => {
    const cases: Array<[string, unknown, number, string]> = [
      ["plugin:window|set_size", { width: 10, height: 10 }, 400, "Command plugin:window|set_size not allowed by ACL"],
      ["plugin:window|close", {}, 400, "Command plugin:window|close not allowed by ACL"],
      ["set_menu_hidden", {}, 400, "command set_menu_hidden missing required key hidden"],
      ["set_traffic_lights_hidden", { hidden: true }, 200, "null"],
    ];
    for (const [command, args, status, body] of cases) {
      expect(await callHost(session, command, args), command).toMatchObject({ status, body });
    }
    const wrongType = await callHost(session, "set_menu_hidden", { hidden: "yes" });
    expect(wrongType.status).toBe(400);
    expect(wrongType.body).toMatch(/^invalid args `hidden` for command `set_menu_hidden`: .+/);
    const unknown = await callHost(session, "no_such_command", {});
    expect(unknown.status).toBe(400);
    expect(unknown.body).toContain("no_such_command");
  });

  it("blocks inline scripts and eval under the page's policy", async () => {
    const outcome = await inPage<{ inlineRan: boolean; evalBlocked: boolean; violations: string[] }>(
      session,
      `async () => {
        const violations = [];
        document.addEventListener("securitypolicyviolation", (event) => violations.push(event.effectiveDirective));
        const script = document.createElement("script");
        script.textContent = "window.__inlineRan = true";
        document.body.append(script);
        let evalBlocked = false;
        try { eval("1"); } catch { evalBlocked = true; }
        // The element's violation is reported in a task of its own, after the script was refused.
        await new Promise((resolve) => {
          const check = () => (violations.includes("script-src-elem") ? resolve() : requestAnimationFrame(check));
          check();
        });
        return { inlineRan: window.__inlineRan === true, evalBlocked, violations };
      }`,
    );
    expect(outcome.inlineRan).toBe(false);
    expect(outcome.evalBlocked).toBe(true);
    expect(outcome.violations).toContain("script-src-elem");
  });

  it("sends a link click to the desktop only for new-window clicks on web, mail and phone addresses", async () => {
    const cases: Array<{ name: string; href: string; target?: string; modifier?: string; button?: number; sent: boolean }> = [
      { name: "plain click", href: "https://example.com/plain", sent: false },
      { name: "ctrl click", href: "https://example.com/ctrl", modifier: "ctrl", sent: true },
      { name: "shift click", href: "https://example.com/shift", modifier: "shift", sent: true },
      { name: "target _blank", href: "https://example.com/blank", target: "_blank", sent: true },
      { name: "alt held", href: "https://example.com/alt", target: "_blank", modifier: "alt", sent: false },
      { name: "middle button", href: "https://example.com/middle", target: "_blank", button: 2, sent: false },
      { name: "file address", href: "file:///etc/hostname", target: "_blank", sent: false },
      { name: "mail address", href: "mailto:someone@example.com", target: "_blank", sent: true },
    ];
    const id = await windowId(session);
    for (const link of cases) {
      const before = openedLinks(session).length;
      const box = await inPage<{ x: number; y: number }>(
        session,
        `async (_load, href, target) => {
          document.body.replaceChildren();
          const anchor = document.createElement("a");
          anchor.href = href;
          if (target) anchor.target = target;
          anchor.textContent = "the link";
          anchor.style.cssText = "position:fixed;left:200px;top:200px;font-size:40px";
          document.body.append(anchor);
          window.__moves = 0;
          if (!window.__countsMoves) {
            window.__countsMoves = true;
            window.addEventListener("mousemove", (event) => { if (event.clientY > 400) window.__moves += 1; }, true);
          }
          const rect = anchor.getBoundingClientRect();
          return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
        }`,
        link.href,
        link.target ?? null,
      );
      // The page starts below the menu bar; xdotool places the pointer in window coordinates.
      const menuBarHeight = await inPage<number>(session, "async () => 768 - window.innerHeight");
      await xdotool(session, "mousemove", "--window", id, String(box.x), String(box.y + menuBarHeight));
      const click = ["click", String(link.button ?? 1)];
      if (link.modifier) await xdotool(session, "keydown", link.modifier, ...click, "keyup", link.modifier);
      else await xdotool(session, ...click);
      if (link.sent) {
        await waitUntil(() => openedLinks(session).length > before || undefined, `${link.name} to be opened`);
        expect(openedLinks(session).at(-1), link.name).toBe(link.href);
      } else {
        // Pointer motion sent after the click reaches the page after it (some clicks, Alt held,
        // go to the window manager instead); once it has, a link the page meant to open is on its
        // way to the host, and an address opened after that arrives after it.
        await xdotool(session, "mousemove", "--window", id, "700", String(520 + menuBarHeight));
        await waitUntil(async () => (await inPage<number>(session, "async () => window.__moves")) > 0 || undefined, `the pointer after ${link.name}`);
        const sentinel = `https://example.com/after-${before}`;
        expect(await callHost(session, "plugin:opener|open_url", { url: sentinel })).toMatchObject({ status: 200 });
        await waitUntil(() => openedLinks(session).includes(sentinel) || undefined, "the address opened after the click");
        expect(openedLinks(session).slice(before), link.name).toEqual([sentinel]);
      }
      // Whatever the click did, the window still shows the interface.
      expect(await inPage(session, "async () => location.href"), link.name).toBe(`nimbrel://localhost/${harness}`);
    }
  });

  it("hides the menu bar twice and shows it again", async () => {
    const height = () => inPage<number>(session, "async () => window.innerHeight");
    const shown = await height();
    expect(shown).toBeLessThan(768);
    for (const hidden of [true, true]) {
      expect(await callHost(session, "set_menu_hidden", { hidden })).toMatchObject({ status: 200, body: "null" });
      await waitUntil(async () => (await height()) === 768 || undefined, "the menu bar to hide");
    }
    expect(await callHost(session, "set_menu_hidden", { hidden: false })).toMatchObject({ status: 200, body: "null" });
    await waitUntil(async () => (await height()) === shown || undefined, "the menu bar to come back");
  });

  it("forwards menu clicks on the application's items as nimbrel:menu, and nothing for the predefined ones", async () => {
    await inPage(session, recordPageInput);
    await chooseMenuItem(session, menuBarX.file, 1); // New Entry
    await waitUntil(async () => (await recorded(session)).events.length > 0 || undefined, "the menu event");
    await chooseMenuItem(session, menuBarX.help, 3); // Check for Updates…, past the separator
    await waitUntil(async () => (await recorded(session)).events.length > 1 || undefined, "the second menu event");
    await chooseMenuItem(session, menuBarX.edit, 5); // Copy
    // An item forwarded after Copy arrives after anything Copy could have sent.
    await chooseMenuItem(session, menuBarX.file, 1); // New Entry
    await waitUntil(async () => (await recorded(session)).events.length > 2 || undefined, "the event after Copy");
    expect((await recorded(session)).events).toEqual([
      { event: "nimbrel:menu", payload: "new-entry" },
      { event: "nimbrel:menu", payload: "check-updates" },
      { event: "nimbrel:menu", payload: "new-entry" },
    ]);
  });

  it("runs the Edit menu's items on the focused field of the page", async () => {
    const field = () => inPage<{ value: string; start: number; end: number }>(
      session,
      `async () => {
        const area = document.querySelector("textarea");
        return { value: area.value, start: area.selectionStart, end: area.selectionEnd };
      }`,
    );
    await inPage(
      session,
      `async () => {
        const area = document.createElement("textarea");
        area.value = "hello journal";
        document.body.replaceChildren(area);
        area.focus();
        area.setSelectionRange(0, 0);
      }`,
    );
    await chooseMenuItem(session, menuBarX.edit, 6); // Select All
    await waitUntil(async () => (await field()).end === 13 || undefined, "the text to be selected");
    await chooseMenuItem(session, menuBarX.edit, 3); // Cut
    await waitUntil(async () => (await field()).value === "" || undefined, "the text to be cut");
    await chooseMenuItem(session, menuBarX.edit, 5); // Paste
    await waitUntil(async () => (await field()).value === "hello journal" || undefined, "the text to be pasted");
  });

  it("shows the About box from the Help menu without an event", async () => {
    await inPage(session, recordPageInput);
    await chooseMenuItem(session, menuBarX.help, 4); // About Nimbrel
    const about = await waitUntil(
      async () => (await xdotool(session, "search", "--onlyvisible", "--name", "^About Nimbrel$").catch(() => "")) || undefined,
      "the About box",
    );
    await screenshotDesktop(session, "host-about-box");
    await xdotool(session, "windowactivate", "--sync", about.split("\n")[0], "key", "Escape");
    expect((await recorded(session)).events).toEqual([]);
  });

  it("answers the folder dialog with nothing when the user cancels it", async () => {
    await inPage(
      session,
      `async () => {
        window.__dialogAnswer = fetch("ipc://localhost/" + encodeURIComponent("plugin:dialog|open"), {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ options: { directory: true, multiple: false } }),
        }).then(async (response) => ({ status: response.status, body: await response.text() }));
      }`,
    );
    const chooser = await waitUntil(
      async () => (await xdotool(session, "search", "--onlyvisible", "--name", "^Choose a Folder$").catch(() => "")) || undefined,
      "the folder dialog",
    );
    await screenshotDesktop(session, "host-folder-dialog");
    await xdotool(session, "windowactivate", "--sync", chooser.split("\n")[0], "key", "Escape");
    expect(await inPage(session, "async () => window.__dialogAnswer")).toEqual({ status: 200, body: "null" });
  });

  it("leaves Ctrl+N typed into the page to the page", async () => {
    const id = await windowId(session);
    await xdotool(session, "mousemove", "--window", id, "600", "500", "click", "1");
    await inPage(session, recordPageInput);
    await xdotool(session, "key", "ctrl+n");
    await waitUntil(async () => (await recorded(session)).keys.includes("ctrl+n") || undefined, "the page to get Ctrl+N");
    // A key typed after it arrives after anything the chord could have set off.
    await xdotool(session, "key", "x");
    await waitUntil(async () => (await recorded(session)).keys.includes("x") || undefined, "the key after Ctrl+N");
    const seen = await recorded(session);
    expect(seen.keys.filter((key) => key === "ctrl+n")).toHaveLength(1);
    expect(seen.events).toEqual([]);
    expect(isProgramRunning(session)).toBe(true);
  });
});
