// @vitest-environment jsdom
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { PART_CLASS, planReading, readingHtml, type ReadingPlan } from "../../reading/partedReading";
import { usePartedReading } from "./usePartedReading";

const SIZES = { partChars: 200, wholeUpTo: 1000 };
const BODY = Array.from({ length: 120 }, (_, n) => `Paragraph ${n} with a note.[^n${n % 3}]`).join("\n\n") + "\n\n[^n0]: Zero.\n[^n1]: One.";

function Reading({ plan, onShown }: { plan: ReadingPlan | null; onShown: (all: boolean) => void }) {
  const content = useRef<HTMLDivElement>(null);
  onShown(usePartedReading(content, plan));
  return plan ? <div ref={content} className="content" dangerouslySetInnerHTML={{ __html: plan.firstHtml }} /> : <textarea />;
}

afterEach(cleanup);

// The page's HTML without the blocks that hold the parts.
function unparted(page: Element): string {
  const copy = page.cloneNode(true) as Element;
  for (const part of Array.from(copy.querySelectorAll(`.${PART_CLASS}`))) part.replaceWith(...Array.from(part.childNodes));
  return copy.innerHTML;
}

describe("an entry brought in by parts", () => {
  it("shows the first part, then the rest one part a task, and says when all are in", async () => {
    const plan = planReading(BODY, new Map(), "traditional", SIZES);
    const shown: boolean[] = [];
    const { container } = render(<Reading plan={plan} onShown={(all) => shown.push(all)} />);
    const page = () => container.querySelector(".content")!;
    expect(page().innerHTML).toBe(plan.firstHtml);
    expect(shown.at(-1)).toBe(false);
    await waitFor(() => expect(shown.at(-1)).toBe(true), { timeout: 10_000 });
    expect(unparted(page())).toBe(readingHtml(BODY, new Map(), "traditional"));
  });

  it("stops when reading ends, and shows each part once when a new plan comes mid-way", async () => {
    const plan = planReading(BODY, new Map(), "inline", SIZES);
    const whole = readingHtml(BODY, new Map(), "inline");
    const { container, rerender } = render(<Reading plan={plan} onShown={() => undefined} />);
    const paragraphs = () => container.querySelectorAll(".content p").length;
    await waitFor(() => expect(paragraphs()).toBeGreaterThan(plan.firstHtml.split("<p>").length));
    rerender(<Reading plan={null} onShown={() => undefined} />);
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(container.querySelector("textarea")).not.toBeNull();

    rerender(<Reading plan={plan} onShown={() => undefined} />);
    await waitFor(() => expect(paragraphs()).toBeGreaterThan(plan.firstHtml.split("<p>").length));
    // The same body planned again (its photos' addresses arrived, say) while parts were coming.
    const again = planReading(BODY, new Map(), "inline", SIZES);
    rerender(<Reading plan={again} onShown={() => undefined} />);
    await waitFor(() => expect(unparted(container.querySelector(".content")!)).toBe(whole), { timeout: 10_000 });
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(unparted(container.querySelector(".content")!)).toBe(whole);
  });
});
