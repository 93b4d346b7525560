// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { createRef, useState } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { offerClipboard } from "../host/testing/clipboardHost";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { continueList } from "./listContinuation";
import type { ReplayBinding } from "./useReplayRecorder";
import { WriteArea, type WriteAreaHandle } from "./WriteArea";

beforeAll(() => {
  // jsdom lays nothing out; the caret measurement only needs rectangles to exist.
  const empty = () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0, x: 0, y: 0 }) as DOMRect;
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = empty;
});
afterEach(cleanup);

const frames = (n = 12) =>
  act(async () => {
    for (let i = 0; i < n; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  });

function fakeBinding() {
  const calls: unknown[][] = [];
  const binding: ReplayBinding = {
    enabled: true,
    onInput: (...args) => void calls.push(["input", ...args]),
    onCompositionStart: (...args) => void calls.push(["compositionStart", ...args]),
    onCompositionEnd: (...args) => void calls.push(["compositionEnd", ...args]),
    recordPhoto: () => {},
    flush: async () => {},
    commit: async () => {},
    resetPrevTo: () => {},
  };
  return { binding, calls };
}

function mount(initial: string, extra: { onImageFiles?: (files: File[]) => void } = {}) {
  const handle = createRef<WriteAreaHandle>();
  const { binding, calls } = fakeBinding();
  const replayRef = { current: binding };
  let setOutside: (body: string) => void = () => {};
  let current = initial;
  function Host() {
    const [body, setBody] = useState(initial);
    setOutside = setBody;
    current = body;
    return (
      <WriteArea
        ref={handle}
        body={body}
        onBodyChange={setBody}
        replayRef={replayRef}
        onImageFiles={extra.onImageFiles ?? (() => {})}
      />
    );
  }
  const view = render(<Host />);
  const textarea = view.container.querySelector("textarea")!;
  textarea.focus();
  const caret = (start: number, end = start) => textarea.setSelectionRange(start, end);
  // What the engine does for one keystroke: beforeinput with the selection, then the new value.
  const input = (inputType: string, value: string, caretAfter: number) => {
    textarea.dispatchEvent(new InputEvent("beforeinput", { inputType, cancelable: true, bubbles: true }));
    fireEvent.change(textarea, { target: { value } });
    textarea.setSelectionRange(caretAfter, caretAfter);
  };
  const type = (text: string) => {
    for (const ch of text) {
      const at = textarea.selectionStart;
      const value = textarea.value;
      caret(at);
      input("insertText", value.slice(0, at) + ch + value.slice(textarea.selectionEnd), at + 1);
    }
  };
  const key = (k: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(textarea, { key: k, ...init });
  return {
    handle,
    textarea,
    calls,
    caret,
    input,
    type,
    key,
    body: () => current,
    setOutside: (body: string) => act(() => setOutside(body)),
    selection: () => [textarea.selectionStart, textarea.selectionEnd],
  };
}

describe("WriteArea typing and undo", () => {
  it("undoes and redoes one input event at a time, with the caret where it stood", async () => {
    const ed = mount("");
    ed.type("abc");
    expect(ed.body()).toBe("abc");
    ed.key("z", { ctrlKey: true });
    await frames();
    expect(ed.body()).toBe("ab");
    expect(ed.selection()).toEqual([2, 2]);

    ed.caret(2);
    ed.input("deleteContentBackward", "a", 1);
    ed.key("z", { ctrlKey: true });
    await frames();
    expect(ed.body()).toBe("ab");
    expect(ed.selection()).toEqual([2, 2]);

    ed.key("Z", { ctrlKey: true, shiftKey: true });
    await frames();
    expect(ed.body()).toBe("a");
    ed.key("z", { ctrlKey: true });
    ed.key("z", { ctrlKey: true });
    ed.key("y", { ctrlKey: true });
    await frames();
    expect(ed.body()).toBe("ab");
  });

  it("takes the engine's own undo over with its history and cancels it even when empty", async () => {
    const ed = mount("x");
    const empty = new InputEvent("beforeinput", { inputType: "historyUndo", cancelable: true });
    ed.textarea.dispatchEvent(empty);
    expect(empty.defaultPrevented).toBe(true);
    ed.caret(1);
    ed.type("y");
    ed.textarea.dispatchEvent(new InputEvent("beforeinput", { inputType: "historyUndo", cancelable: true }));
    await frames();
    expect(ed.body()).toBe("x");
  });

  it("keeps its history over its own changes and empties it for a body from outside", async () => {
    const ed = mount("one");
    ed.caret(3);
    ed.type("!");
    ed.caret(1);
    ed.key("b", { ctrlKey: true });
    await frames();
    expect(ed.body()).toBe("**one**!");
    ed.key("z", { ctrlKey: true });
    await frames();
    expect(ed.body()).toBe("one!");
    await ed.setOutside("reloaded");
    ed.key("z", { ctrlKey: true });
    await frames();
    expect(ed.body()).toBe("reloaded");
  });

  it("makes a whole composition one undo step and one replay change", async () => {
    const ed = mount("ab");
    ed.caret(1);
    fireEvent.compositionStart(ed.textarea);
    ed.input("insertCompositionText", "akb", 2);
    ed.input("insertCompositionText", "a\u304Bb", 2);
    fireEvent.compositionEnd(ed.textarea);
    expect(ed.calls.map((c) => c[0])).toEqual(["compositionStart", "input", "input", "compositionEnd"]);
    expect(ed.calls[0]).toEqual(["compositionStart", 1, "ab"]);
    expect(ed.calls.at(-1)).toEqual(["compositionEnd", "a\u304Bb"]);
    ed.key("z", { ctrlKey: true });
    await frames();
    expect(ed.body()).toBe("ab");
  });

  it("wraps a selection in a typed pair and leaves a caret's character to the engine", async () => {
    const ed = mount("say word now");
    ed.caret(4, 8);
    const wrapped = ed.key("(");
    expect(wrapped).toBe(false);
    await frames();
    expect(ed.body()).toBe("say (word) now");
    expect(ed.selection()).toEqual([5, 9]);
    ed.caret(3);
    expect(ed.key("(")).toBe(true);
  });

  it("bolds the whole word around the caret with Ctrl+B", async () => {
    const ed = mount("a well-known word");
    ed.caret(5);
    ed.key("b", { ctrlKey: true });
    await frames();
    expect(ed.body()).toBe("a **well-known** word");
    expect(ed.selection()).toEqual([4, 14]);
  });

  it("feeds the replay binding every change with the selection before it", () => {
    const ed = mount("ab");
    ed.caret(1);
    ed.input("insertText", "aXb", 2);
    expect(ed.calls).toEqual([["input", "aXb", 1, 1, "insertText"]]);
  });
});

describe("WriteArea lists", () => {
  it.each([
    ["end of a bullet item", "- milk", 6, 6, "- milk\n- ", 9],
    ["an empty bullet item", "a\n- ", 4, 4, "a\n", 2],
    ["the middle of an item", "- milk eggs", 7, 7, "- milk \n- eggs", 10],
    ["a numbered item 9", "9. nine", 7, 7, "9. nine\n10. ", 12],
    ["a selection in an item", "- abcdef", 3, 6, "- a\n- ef", 6],
    ["the start of a list line", "x\n- item", 2, 2, "x\n\n- item", 3],
    ["inside the marker", "- item", 1, 1, "\n- item", 2],
    ["inside a numbered marker", "12. item", 2, 2, "\n12. item", 3],
  ])("continues at %s without doubling a marker", (_name, body, start, end, expected, caret) => {
    expect(continueList(body, start, end)).toEqual({ body: expected, caret });
  });

  it.each([
    ["a dash without a blank", "-item", 5],
    ["a star line", "* item", 6],
    ["plain text", "text", 4],
  ])("leaves Enter on %s to the engine", (_name, body, at) => {
    expect(continueList(body, at, at)).toBeNull();
  });

  it("continues on Enter and undoes the continuation with its caret", async () => {
    const ed = mount("- milk");
    ed.caret(6);
    expect(ed.key("Enter")).toBe(false);
    await frames();
    expect(ed.body()).toBe("- milk\n- ");
    expect(ed.selection()).toEqual([9, 9]);
    ed.key("z", { ctrlKey: true });
    await frames();
    expect(ed.body()).toBe("- milk");
    expect(ed.selection()).toEqual([6, 6]);
    expect(ed.key("Enter", { shiftKey: true })).toBe(true);
  });
});

describe("WriteArea paste", () => {
  const clipboard = (data: Record<string, string>, files: File[] = []) => ({
    clipboardData: { files, items: [], getData: (type: string) => data[type] ?? "" },
  });

  it("pastes rich text as Markdown in the editor's style", async () => {
    const ed = mount("Intro ");
    ed.caret(6);
    const html = "<h2>Title</h2><ul><li>one</li><li>two</li></ul><pre><code>let x = 1;</code></pre>";
    expect(fireEvent.paste(ed.textarea, clipboard({ "text/html": html, "text/plain": "x" }))).toBe(false);
    await frames();
    expect(ed.body()).toBe("Intro ## Title\n\n-   one\n-   two\n\n```\nlet x = 1;\n```");
    expect(ed.selection()).toEqual([ed.body().length, ed.body().length]);
  });

  it("hands pasted images to the host and leaves plain text to the engine", () => {
    const images = vi.fn();
    const ed = mount("text", { onImageFiles: images });
    const shot = new File([new Uint8Array([1])], "image.png", { type: "image/png" });
    const other = new File(["x"], "notes.txt", { type: "text/plain" });
    expect(fireEvent.paste(ed.textarea, clipboard({}, [shot, other]))).toBe(false);
    expect(images).toHaveBeenCalledWith([shot]);
    expect(ed.body()).toBe("text");
    expect(fireEvent.paste(ed.textarea, clipboard({ "text/plain": "plain" }))).toBe(true);
  });

  describe("what only the host's clipboard holds", () => {
    let host: NodeHost;
    beforeEach(async () => {
      host = await installNodeHost();
    });
    afterEach(async () => {
      await host.dispose();
    });
    const offer = (clipboard: Record<string, Uint8Array>) => offerClipboard(host, clipboard);
    const withTypes = (data: Record<string, string>) => ({
      clipboardData: { files: [], items: [], types: Object.keys(data), getData: (type: string) => data[type] ?? "" },
    });

    it("takes a picture copied from a web page as a photo rather than its markup", async () => {
      const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
      offer({ "image/png": png, "text/html": new TextEncoder().encode("<img src=x>") });
      const images = vi.fn();
      const ed = mount("text", { onImageFiles: images });
      expect(fireEvent.paste(ed.textarea, withTypes({ "text/html": '<img src="https://example.org/a.png">' }))).toBe(false);
      await vi.waitFor(() => expect(images).toHaveBeenCalledTimes(1));
      expect(images.mock.calls[0][0].map((file: File) => [file.name, file.type])).toEqual([["pasted.png", "image/png"]]);
      expect(ed.body()).toBe("text");
    });

    it("pastes a copied list of files that holds no image as the text the engine offered", async () => {
      offer({ "text/uri-list": new TextEncoder().encode("file:///tmp/notes.txt") });
      const images = vi.fn();
      const ed = mount("See ", { onImageFiles: images });
      ed.caret(4);
      expect(fireEvent.paste(ed.textarea, withTypes({ "text/uri-list": "", "text/plain": "/tmp/notes.txt" }))).toBe(false);
      await vi.waitFor(() => expect(ed.body()).toBe("See /tmp/notes.txt"));
      expect(images).not.toHaveBeenCalled();
    });
  });
});

describe("WriteArea handle", () => {
  it("jumps from a reference to its definition and back, then to where the jump began", async () => {
    const ed = mount("Start here[^n1] and on.\n\n[^n1]: The note");
    ed.caret(2);
    expect(ed.handle.current!.goToFootnote()).toBe(true);
    expect(ed.selection()).toEqual([32, 32]);
    expect(ed.handle.current!.backToReference()).toBe(true);
    expect(ed.selection()).toEqual([15, 15]);

    ed.caret(2);
    ed.handle.current!.goToFootnote();
    ed.caret(20);
    expect(ed.handle.current!.backToReference()).toBe(true);
    expect(ed.selection()).toEqual([2, 2]);
    expect(ed.handle.current!.backToReference()).toBe(false);
  });

  it("places photo references at the caret", async () => {
    const ed = mount("one two");
    ed.caret(3);
    ed.handle.current!.placeImageRefs(["photo_001.jpg"]);
    await frames();
    expect(ed.body()).toBe("one\n\n![](photo_001.jpg)\n\n two");
    expect(ed.selection()).toEqual([25, 25]);
  });

  it("shows the body in the render layer, styled, with the last-line holder", () => {
    const ed = mount("# Title\n");
    const layer = ed.handle.current!.render()!;
    expect(layer.textContent).toBe("# Title\n\u200B");
    expect(layer.querySelector(".md-heading")?.textContent).toBe("Title");
  });
});
