// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { CaretDebugOverlay } from "./CaretDebugOverlay";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe("CaretDebugOverlay", () => {
  it("stays absent unless the switch is on at mount", () => {
    const { container, rerender } = render(<CaretDebugOverlay />);
    expect(container.innerHTML).toBe("");
    localStorage.setItem("nimbrel:caret-debug", "1");
    rerender(<CaretDebugOverlay />);
    expect(container.innerHTML).toBe("");
  });

  it("shows the panel when the switch is on", async () => {
    localStorage.setItem("nimbrel:caret-debug", "1");
    const { container } = render(<CaretDebugOverlay />);
    await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    const panel = container.querySelector("pre");
    expect(panel?.textContent).toBe("(focus the write surface)");
    expect(panel?.style.position).toBe("fixed");
  });
});
