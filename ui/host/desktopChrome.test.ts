// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { NodeHost } from "./testing/nodeHost";

// The chrome's state lives for the page, so each test loads a fresh copy of the module (and of the
// bridge it calls through, which the Node host must be installed into).
let chrome: typeof import("./desktopChrome");
let host: NodeHost;
const ATTRIBUTE = "data-write-chrome-hidden";

beforeEach(async () => {
  vi.resetModules();
  const { installNodeHost } = await import("./testing/nodeHost");
  host = await installNodeHost();
  chrome = await import("./desktopChrome");
  chrome.installDesktopChrome();
});

afterEach(async () => {
  document.documentElement.removeAttribute(ATTRIBUTE);
  await host.dispose();
});

function menuCalls(): boolean[] {
  return host.calls
    .filter((call) => call.command === "set_menu_hidden")
    .map((call) => (call.args as { hidden: boolean }).hidden);
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

it("mirrors the write attribute's presence, sending only changes", async () => {
  const root = document.documentElement;
  root.setAttribute(ATTRIBUTE, "");
  await settle();
  root.setAttribute(ATTRIBUTE, "other value");
  await settle();
  chrome.setReaderChromeHidden(true);
  chrome.setReaderChromeHidden(false);
  await settle();
  root.removeAttribute(ATTRIBUTE);
  await settle();
  expect(menuCalls()).toEqual([true, false]);
});

it("sends a first false too, since nothing was sent before", async () => {
  chrome.setReaderChromeHidden(false);
  await settle();
  expect(menuCalls()).toEqual([false]);
});

it("calls the host one after another, in order", async () => {
  const events: string[] = [];
  const releases: Array<() => void> = [];
  host.override("set_menu_hidden", async (request) => {
    const hidden = (request.args as { hidden: boolean }).hidden;
    events.push(`start ${hidden}`);
    await new Promise<void>((resolve) => releases.push(resolve));
    events.push(`end ${hidden}`);
    return { kind: "json", value: null };
  });
  chrome.setReaderChromeHidden(true);
  chrome.setReaderChromeHidden(false);
  await settle();
  expect(events).toEqual(["start true"]);
  releases[0]();
  await settle();
  releases[1]();
  await settle();
  expect(events).toEqual(["start true", "end true", "start false", "end false"]);
});

it("a failed call is not repeated for the same state", async () => {
  host.override("set_menu_hidden", async () => {
    throw "no menu";
  });
  chrome.setReaderChromeHidden(true);
  await settle();
  host.override("set_menu_hidden", null);
  chrome.syncMenuBar();
  chrome.setReaderChromeHidden(true);
  await settle();
  chrome.setReaderChromeHidden(false);
  await settle();
  expect(menuCalls()).toEqual([true, false]);
});
