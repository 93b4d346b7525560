// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { NodeHost } from "./testing/nodeHost";

// The module remembers what it noted for the page's life: each case gets a fresh page's modules,
// the bridge among them, with the stand-in host installed into it.
let host: NodeHost;
beforeEach(async () => {
  vi.resetModules();
  host = await (await import("./testing/nodeHost")).installNodeHost();
});
afterEach(async () => {
  document.getElementById("shell-start-data")?.remove();
  await host.dispose();
});

function serveWithStartData(data: Record<string, unknown>): void {
  const block = document.createElement("script");
  block.type = "application/json";
  block.id = "shell-start-data";
  block.textContent = JSON.stringify(data);
  document.head.append(block);
}

const themeWrites = () =>
  host.calls
    .filter((call) => call.command === "plugin:store|set")
    .map((call) => call.args as { key: string; value: unknown })
    .map(({ key, value }) => `${key}=${String(value)}`);

it.each([
  ["nothing stored: only a change from light is noted", {}, ["light", "dark", "dark", "light"], ["windowTheme=dark", "windowTheme=light"]],
  ["dark stored: a dark start notes nothing", { rootPath: "/j", windowTheme: "dark" }, ["dark", "dark"], []],
  ["dark stored: a light start notes light", { windowTheme: "dark" }, ["light"], ["windowTheme=light"]],
  ["an unknown stored value counts as light", { windowTheme: 7 }, ["light", "dark"], ["windowTheme=dark"]],
])("%s", async (_case, startData, shown, writes) => {
  serveWithStartData(startData);
  const { noteWindowTheme } = await import("./windowTheme");
  for (const theme of shown) noteWindowTheme(theme as "light" | "dark");
  await vi.waitFor(() => expect(themeWrites()).toEqual(writes));
  // Nothing more arrives later.
  await new Promise((resolve) => setTimeout(resolve, 20));
  expect(themeWrites()).toEqual(writes);
});

it("notes the theme again after a write the host refused", async () => {
  const { noteWindowTheme } = await import("./windowTheme");
  host.override("plugin:store|set", async () => Promise.reject("refused"));
  noteWindowTheme("dark");
  await vi.waitFor(() => expect(host.calls.filter((call) => call.command === "plugin:store|set")).toHaveLength(1));
  await new Promise((resolve) => setTimeout(resolve, 0));
  host.override("plugin:store|set", null);
  noteWindowTheme("dark");
  await vi.waitFor(() => expect(themeWrites()).toEqual(["windowTheme=dark", "windowTheme=dark"]));
});
