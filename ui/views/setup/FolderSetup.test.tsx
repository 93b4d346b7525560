// @vitest-environment jsdom
import { cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FolderSetup } from "./FolderSetup";
import { desktopHandle } from "../../host/storage";
import { installNodeHost } from "../../host/testing/nodeHost";
import type { NodeHost } from "../../host/testing/nodeHost";

let host: NodeHost;
beforeEach(async () => {
  host = await installNodeHost();
});
afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  await host.dispose();
});

function dialogCalls() {
  return host.calls.filter((call) => call.command === "plugin:dialog|open").length;
}

it("renders the setup texts in order and hands the chosen folder on", async () => {
  const onSelect = vi.fn();
  const { container, getByRole } = render(<FolderSetup onSelect={onSelect} />);
  const screen = container.firstElementChild!;
  expect(screen.className).toBe("folder-setup scroll-hidden");
  const inner = screen.firstElementChild!;
  expect(inner.className).toBe("folder-setup__inner");
  expect(
    Array.from(inner.children).map((child) => [child.tagName, child.className, child.textContent]),
  ).toEqual([
    ["DIV", "folder-setup__logo", "N"],
    ["H1", "folder-setup__title", "Nimbrel"],
    [
      "P",
      "folder-setup__description",
      "Nimbrel saves your journal as plain Markdown files in a folder you choose — stored in iCloud Drive, on your device, or wherever you like.",
    ],
    ["P", "folder-setup__description", "Your data never touches our servers."],
    ["BUTTON", "folder-setup__button", "Select Nimbrel folder"],
  ]);

  host.answerDialog("/home/ana/Journal");
  fireEvent.click(getByRole("button"));
  await waitFor(() => expect(onSelect).toHaveBeenCalledWith(desktopHandle("/home/ana/Journal")));
});

it("a cancelled dialog does nothing; a failing one is logged and the screen stays", async () => {
  const onSelect = vi.fn();
  const consoleError = vi.spyOn(console, "error").mockImplementation(() => undefined);
  const { getByRole, container } = render(<FolderSetup onSelect={onSelect} />);
  const before = container.innerHTML;

  host.answerDialog(null);
  fireEvent.click(getByRole("button"));
  await waitFor(() => expect(dialogCalls()).toBe(1));

  host.override("plugin:dialog|open", async () => {
    throw "no display";
  });
  fireEvent.click(getByRole("button"));
  await waitFor(() => expect(consoleError).toHaveBeenCalled());
  expect(consoleError.mock.calls[0]).toContain("no display");
  expect(onSelect).not.toHaveBeenCalled();
  expect(container.innerHTML).toBe(before);
});
