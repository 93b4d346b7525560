// @vitest-environment jsdom
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { Suspense, useEffect } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { lazyView } from "./lazyView";

afterEach(cleanup);

function Shown({ label, onMount }: { label: string; onMount: () => void }) {
  useEffect(onMount, [onMount]);
  return <p className="shown">{label}</p>;
}

const inBoundary = (node: JSX.Element) => <Suspense fallback={<p className="fallback" />}>{node}</Suspense>;

it("renders a view fetched ahead in its first frame, never its boundary's fallback", async () => {
  const screen = lazyView(async () => Shown);
  await screen.preload();
  const mounted = vi.fn();
  let view!: ReturnType<typeof render>;
  // No awaiting inside: what stands right after the synchronous render is the first frame.
  act(() => {
    view = render(inBoundary(<screen.View label="at once" onMount={mounted} />));
  });
  expect(view.container.querySelector(".shown")?.textContent).toBe("at once");
  expect(view.container.querySelector(".fallback")).toBeNull();
});

it("shows a view mounted before its module came once it arrives, and keeps that mount afterwards", async () => {
  let arrive: (component: typeof Shown) => void = () => {};
  const screen = lazyView(() => new Promise<typeof Shown>((resolve) => (arrive = resolve)));
  const mounted = vi.fn();
  const view = render(inBoundary(<screen.View label="first" onMount={mounted} />));
  expect(view.container.querySelector(".fallback")).not.toBeNull();
  await act(async () => arrive(Shown));
  await waitFor(() => expect(view.container.querySelector(".shown")?.textContent).toBe("first"));
  view.rerender(inBoundary(<screen.View label="second" onMount={mounted} />));
  expect(view.container.querySelector(".shown")?.textContent).toBe("second");
  expect(mounted).toHaveBeenCalledTimes(1);
});

it("tries a failed fetch again on the next preload", async () => {
  const load = vi.fn<() => Promise<typeof Shown>>().mockRejectedValueOnce(new Error("gone")).mockResolvedValue(Shown);
  const screen = lazyView(load);
  const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
  await screen.preload();
  expect(quiet).toHaveBeenCalledTimes(1);
  quiet.mockRestore();
  await screen.preload();
  await screen.preload();
  expect(load).toHaveBeenCalledTimes(2);
  const view = render(inBoundary(<screen.View label="back" onMount={() => {}} />));
  expect(view.container.querySelector(".shown")?.textContent).toBe("back");
});
