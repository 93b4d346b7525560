// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { UpdateCheckResult } from "./updateCheck";

// Each check waits for the test to answer it, so overlapping checks can be finished in any order.
const pending: Array<(result: UpdateCheckResult) => void> = [];
vi.mock("./updateCheck", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./updateCheck")>()),
  checkForUpdates: vi.fn(() => new Promise<UpdateCheckResult>((resolve) => pending.push(resolve))),
}));

const { AboutSection, resetServedUpdateRequest } = await import("./AboutSection");
const { APP_VERSION, checkForUpdates } = await import("./updateCheck");

const writeText = vi.fn(async (_text: string) => undefined);

beforeEach(() => {
  pending.length = 0;
  vi.mocked(checkForUpdates).mockClear();
  resetServedUpdateRequest();
  writeText.mockReset().mockResolvedValue(undefined);
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function checkButton(container: HTMLElement): HTMLButtonElement {
  return container.querySelectorAll<HTMLButtonElement>(".about-actions")[1].querySelector("button")!;
}

function resultLine(container: HTMLElement): string | null {
  const lines = Array.from(container.querySelectorAll(".settings-section__detail"));
  // The result line, when there is one, comes before the three fixed lines.
  return lines.length === 4 ? lines[0].textContent : null;
}

async function answer(at: number, result: UpdateCheckResult) {
  await act(async () => pending[at](result));
}

it("lays out the section and opens the four documents", () => {
  const onShowDoc = vi.fn();
  const { container } = render(<AboutSection onShowDoc={onShowDoc} updateCheckNonce={0} />);
  expect(container.querySelector(".settings-section__title")!.textContent).toBe("About");
  expect(container.querySelector(".settings-section__value")!.textContent).toBe(`Nimbrel ${APP_VERSION}`);
  const documents = container.querySelectorAll<HTMLButtonElement>(".about-actions")[0].querySelectorAll("button");
  expect(Array.from(documents, (button) => button.textContent)).toEqual([
    "User guide",
    "Licence agreement",
    "Privacy policy",
    "Acknowledgements",
  ]);
  documents.forEach((button) => fireEvent.click(button));
  expect(onShowDoc.mock.calls.map(([doc]) => doc)).toEqual(["manual", "eula", "privacy", "notices"]);
  expect(checkButton(container).textContent).toBe("Check for updates");
  expect(resultLine(container)).toBeNull();
  const details = Array.from(container.querySelectorAll(".settings-section__detail"), (line) => line.textContent);
  expect(details[0]).toBe("Something feels off? Email support@nimbrel.app Copy address");
  expect(details[1]).toMatch(/ ~\/\.local\/share\/com\.pellaborough\.nimbrel\/logs — attaching it to a support email helps enormously\. It never leaves your machine on its own\.$/);
  expect(details[2]).toBe("Set in the iA Writer Duo typeface (SIL Open Font License).");
});

it("shows each result of a check the button starts", async () => {
  const { container } = render(<AboutSection onShowDoc={() => undefined} updateCheckNonce={0} />);
  const cases: Array<[UpdateCheckResult, string]> = [
    [{ state: "current" }, "You're on the latest version."],
    [{ state: "error", message: "Server responded 404" }, "Server responded 404. Try again later."],
    [
      { state: "update", version: "1.0.11", url: "https://nimbrel.app/get" },
      "Version 1.0.11 is available — download it at https://nimbrel.app/get Copy link",
    ],
  ];
  for (const [at, [result, text]] of cases.entries()) {
    fireEvent.click(checkButton(container));
    expect(checkButton(container).disabled).toBe(true);
    expect(checkButton(container).textContent).toBe("Checking…");
    expect(resultLine(container)).toBeNull();
    await answer(at, result);
    expect(resultLine(container)).toBe(text);
    expect(checkButton(container).disabled).toBe(false);
  }
  expect(container.querySelector(".settings-section__detail .settings-section__code")!.textContent).toBe(
    "https://nimbrel.app/get",
  );
});

it("serves each new request counter value once, across visits", async () => {
  const first = render(<AboutSection onShowDoc={() => undefined} updateCheckNonce={0} />);
  expect(checkForUpdates).not.toHaveBeenCalled();
  await act(async () => first.rerender(<AboutSection onShowDoc={() => undefined} updateCheckNonce={1} />));
  expect(checkForUpdates).toHaveBeenCalledTimes(1);
  first.unmount();
  // The check still running when the section went away shows nowhere, and does no harm.
  await act(async () => pending[0]({ state: "current" }));

  const again = render(<AboutSection onShowDoc={() => undefined} updateCheckNonce={1} />);
  await act(async () => undefined);
  expect(checkForUpdates).toHaveBeenCalledTimes(1);
  expect(resultLine(again.container)).toBeNull();
  await act(async () => again.rerender(<AboutSection onShowDoc={() => undefined} updateCheckNonce={2} />));
  expect(checkForUpdates).toHaveBeenCalledTimes(2);
});

it("overlapping checks keep the button disabled until the last ends, and show the latest one's result", async () => {
  const { container, rerender } = render(<AboutSection onShowDoc={() => undefined} updateCheckNonce={0} />);
  fireEvent.click(checkButton(container));
  await act(async () => rerender(<AboutSection onShowDoc={() => undefined} updateCheckNonce={1} />));
  expect(checkForUpdates).toHaveBeenCalledTimes(2);

  await answer(1, { state: "update", version: "1.0.12", url: "https://nimbrel.app/new" });
  expect(checkButton(container).disabled).toBe(true);
  await answer(0, { state: "error", message: "Could not reach the update server" });
  expect(checkButton(container).disabled).toBe(false);
  expect(resultLine(container)).toMatch(/^Version 1\.0\.12 is available/);
});

it("a second copy starts the two seconds afresh; a refused clipboard shows nothing", async () => {
  vi.useFakeTimers();
  const { container, getByText } = render(<AboutSection onShowDoc={() => undefined} updateCheckNonce={0} />);
  const copyAddress = getByText("Copy address");
  await act(async () => fireEvent.click(copyAddress));
  expect(writeText).toHaveBeenCalledWith("support@nimbrel.app");
  expect(copyAddress.textContent).toBe("Copied!");
  await act(async () => vi.advanceTimersByTime(1500));
  await act(async () => fireEvent.click(copyAddress));
  await act(async () => vi.advanceTimersByTime(1000));
  expect(copyAddress.textContent).toBe("Copied!");
  await act(async () => vi.advanceTimersByTime(1000));
  expect(copyAddress.textContent).toBe("Copy address");

  writeText.mockRejectedValue(new DOMException("denied", "NotAllowedError"));
  await act(async () => fireEvent.click(copyAddress));
  expect(copyAddress.textContent).toBe("Copy address");
  expect(container.textContent).not.toContain("denied");
});
