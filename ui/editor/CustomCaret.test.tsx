// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeAll, expect, it } from "vitest";
import { CustomCaret } from "./CustomCaret";

beforeAll(() => {
  // jsdom lays nothing out; the caret only needs the measurement to run.
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 }) as DOMRect;
});
afterEach(cleanup);

const frames = (n = 3) =>
  act(async () => {
    for (let i = 0; i < n; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  });

function Field() {
  const taRef = useRef<HTMLTextAreaElement>(null);
  return (
    <div>
      <textarea ref={taRef} defaultValue="some text" />
      <CustomCaret taRef={taRef} />
    </div>
  );
}

it("hides the caret without focus or over a range, and shows it again with a fresh blink", async () => {
  const { container } = render(<Field />);
  const textarea = container.querySelector("textarea")!;
  const caret = container.querySelector<HTMLDivElement>(".write-area__caret")!;
  expect(caret.getAttribute("aria-hidden")).toBe("true");
  await frames();
  expect(caret.style.visibility).toBe("hidden");

  textarea.focus();
  textarea.setSelectionRange(2, 2);
  await frames();
  expect(caret.style.visibility).toBe("visible");
  expect(caret.style.animationName).toBe("");
  expect(caret.style.left).toMatch(/px$/);
  expect(caret.style.top).toMatch(/px$/);

  textarea.setSelectionRange(2, 5);
  await frames();
  expect(caret.style).toMatchObject({ visibility: "hidden", animationName: "none" });

  textarea.setSelectionRange(4, 4);
  await frames();
  expect(caret.style).toMatchObject({ visibility: "visible", animationName: "" });

  textarea.blur();
  await frames();
  expect(caret.style.visibility).toBe("hidden");
});
