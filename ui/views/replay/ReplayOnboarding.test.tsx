// @vitest-environment jsdom
import { cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { ONBOARDED_REPLAY_KEY, ReplayOnboarding } from "./ReplayOnboarding";

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.restoreAllMocks();
});

it("asks in the card's own words", () => {
  const { container } = render(<ReplayOnboarding onDone={() => {}} />);
  const card = container.querySelector(".onboarding-replay.scroll-hidden > .onboarding-replay__card")!;
  expect(card.querySelector(".onboarding-replay__title")?.textContent).toBe("Watch yourself write");
  expect(Array.from(card.querySelectorAll(".onboarding-replay__body"), (p) => p.textContent)).toEqual([
    "Nimbrel can keep the act of writing, not just the result — every keystroke, pause, and correction, with its original timing. Later, you can watch an entry unfold again, exactly as it was written. That's the only reason it records, and nothing has been recorded yet.",
    "Replays are plain files stored beside your entries, in your journal folder. Like everything you write here, they never leave your device: no account, no server, nothing sent anywhere. One honest note — a replay remembers what you typed, including words you later deleted, so it is as private as the journal itself.",
    "You can change your mind any time in Settings, and delete any entry's replays from the entry's ⋯ menu.",
  ]);
  expect(Array.from(card.querySelectorAll(".onboarding-replay__actions button"), (b) => [b.className, b.textContent])).toEqual([
    ["onboarding-replay__btn onboarding-replay__btn--primary", "Yes, record"],
    ["onboarding-replay__btn", "No, don't record"],
  ]);
});

it.each([
  ["Yes, record", "on"],
  ["No, don't record", "off"],
])("%s stores the choice, marks the card as seen and closes it", (label, stored) => {
  const onDone = vi.fn();
  const { getByText } = render(<ReplayOnboarding onDone={onDone} />);
  fireEvent.click(getByText(label));
  expect(localStorage.getItem("nimbrel:record-replay")).toBe(stored);
  expect(localStorage.getItem(ONBOARDED_REPLAY_KEY)).toBe("1");
  expect(onDone).toHaveBeenCalledTimes(1);
});

it("closes even when local storage refuses to write", () => {
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new Error("quota");
  });
  const onDone = vi.fn();
  const { getByText } = render(<ReplayOnboarding onDone={onDone} />);
  fireEvent.click(getByText("Yes, record"));
  expect(onDone).toHaveBeenCalledTimes(1);
});
