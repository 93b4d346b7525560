// The editor in the real engine: the text field and the render layer lay the characters out in the
// same places while typing, the drawn caret stands on the character it is before, a click puts the
// caret where it lands, a composition is recorded as one change in the session's replay file, a
// pasted image becomes a pending photo, and a HEIC photo converts (or fails clearly).
import { mkdtemp, readdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { Key, Origin } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { LINK_PRODUCT_STYLESHEETS } from "../driver/productStylesheets";
import { inPage, screenshot, startNimbrel, type NimbrelSession } from "../driver/nimbrel";

// Each test writes its own entry's files.
const entryOf = (suffix: string) => `2024/2024-05-01_101500_${suffix}.md`;
const fixture = async (name: string) => (await readFile(join(__dirname, "fixtures", name))).toString("base64");

// Mounts a WriteArea, with the product's stylesheet and a real replay session in `journal`, and
// keeps its state on window.__editor. The host part names pasted photos as the views do.
const MOUNT = `async (load, body, journal, entry) => {
  const React = await load("react");
  const { createRoot } = await load("react-dom/client");
  const { WriteArea } = await load("editor/WriteArea.tsx");
  const { BoundReplayRecorder } = await load("editor/useReplayRecorder.tsx");
  const { desktopHandle } = await load("host/storage.ts");
  const { StorageContext } = await load("context/StorageContext.tsx");
  const photos = await load("journal/photos.ts");

  await (${LINK_PRODUCT_STYLESHEETS})();
  if (window.__editor) window.__editor.unmount();
  const container = document.createElement("div");
  container.style.cssText = "position:fixed;left:0;top:0;width:760px;height:560px;display:flex;flex-direction:column";
  document.body.append(container);

  const root = desktopHandle(journal);
  const state = { body, pending: [], errors: [], handle: { current: null }, bindRef: { current: null } };
  const onImageFiles = async (files) => {
    try {
      const converted = await Promise.all(files.map((file) => photos.convertHeicToJpeg(file)));
      const names = [];
      for (const file of converted) {
        const taken = state.pending.map((photo) => photo.filename).concat(names);
        const filename = photos.nextPhotoName(taken, photos.photoExtension(file));
        names.push(filename);
        state.pending.push({ file, filename });
        state.bindRef.current?.recordPhoto(filename);
      }
      state.handle.current.placeImageRefs(names);
    } catch (error) {
      state.errors.push(error.message);
    }
  };
  function Editor() {
    const [text, setText] = React.useState(body);
    state.body = text;
    return React.createElement(
      StorageContext.Provider,
      { value: { root, index: [], reloadIndex: async () => {}, updateIndex: async () => [] } },
      React.createElement(BoundReplayRecorder, { location: { filename: entry }, initialBody: body, bindRef: state.bindRef }),
      React.createElement(WriteArea, { ref: state.handle, body: text, onBodyChange: setText, replayRef: state.bindRef, onImageFiles }),
    );
  }
  const reactRoot = createRoot(container);
  reactRoot.render(React.createElement(Editor));
  state.unmount = () => { reactRoot.unmount(); container.remove(); };
  window.__editor = state;
  await document.fonts.ready;
  // A concurrent root may take a frame or two to commit, more on a loaded machine.
  while (!document.querySelector(".write-area__input")) await new Promise((resolve) => requestAnimationFrame(resolve));
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  document.querySelector(".write-area__input").focus();
  return document.fonts.check('20px "iA Writer Duo S"');
}`;

// For every character that is no line break: where the text field lays it out (measured on the
// field's mirror) against where the render layer draws it, both relative to their own boxes.
const LAYOUT_DRIFT = `async (load) => {
  const { measureCaret } = await load("editor/caretGeometry.ts");
  const { rangeForOffsets } = await load("editor/inactiveSelection.ts");
  const textarea = document.querySelector(".write-area__input");
  const render = document.querySelector(".write-area__render");
  const box = render.getBoundingClientRect();
  const lineHeight = parseFloat(getComputedStyle(textarea).lineHeight);
  const text = textarea.value;
  let worst = { dx: 0, dy: 0, at: -1 };
  let compared = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === "\\n") continue;
    const range = rangeForOffsets(render, i, i + 1);
    const rects = [...range.getClientRects()].filter((rect) => rect.width > 0);
    const rect = rects[rects.length - 1];
    // Note references are raised on purpose; only their advance must agree.
    const raised = range.endContainer.parentElement.closest(".md-fn-marker") !== null;
    const field = measureCaret(textarea, i);
    const left = rect.left - box.left;
    const top = rect.top - (lineHeight - rect.height) / 2 - box.top + render.scrollTop;
    const dx = Math.abs(left - field.left);
    const dy = raised ? 0 : Math.abs(top - field.top);
    compared++;
    if (dx > worst.dx || dy > worst.dy) worst = { dx: Math.max(dx, worst.dx), dy: Math.max(dy, worst.dy), at: i };
  }
  return { compared, worst, layer: render.textContent, value: text };
}`;

// The drawn caret's box, for a few caret places, against the mirror's measurement of the field
// and against the rendered character that follows the caret (where there is one on its line).
const CARET_DRIFT = `async (load, offsets) => {
  const { measureCaret } = await load("editor/caretGeometry.ts");
  const { rangeForOffsets } = await load("editor/inactiveSelection.ts");
  const { layerCaretCoords } = await load("editor/layerCaretCoords.ts");
  const textarea = document.querySelector(".write-area__input");
  const render = document.querySelector(".write-area__render");
  const caret = document.querySelector(".write-area__caret");
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const results = [];
  for (const offset of offsets) {
    textarea.focus();
    textarea.setSelectionRange(offset, offset);
    await frame();
    await frame();
    const drawn = caret.getBoundingClientRect();
    const box = textarea.getBoundingClientRect();
    const mirror = measureCaret(textarea, offset);
    const next = textarea.value[offset];
    const rect = next && next !== "\\n"
      ? [...rangeForOffsets(render, offset, offset + 1).getClientRects()].filter((r) => r.width > 0).pop()
      : null;
    results.push({
      offset,
      visible: getComputedStyle(caret).visibility,
      fromLayer: layerCaretCoords(textarea, render, offset) !== null,
      mirror: Math.max(
        Math.abs(drawn.left - (box.left + mirror.left)),
        Math.abs(drawn.top - (box.top + mirror.top - textarea.scrollTop)),
        Math.abs(drawn.height - mirror.height),
      ),
      character: rect
        ? Math.max(Math.abs(drawn.left - rect.left), Math.abs(drawn.top + drawn.height / 2 - (rect.top + rect.height / 2)))
        : 0,
    });
  }
  return results;
}`;

// Mounts a WriteArea with a long body and looks at its render layer as the first frame will paint
// it, then once the frames after it have run; a second mount has its layer read by the editor's
// handle at once.
const LONG_MOUNT = `async (load, body) => {
  const React = await load("react");
  const { flushSync } = await load("react-dom");
  const { createRoot } = await load("react-dom/client");
  const { WriteArea } = await load("editor/WriteArea.tsx");
  await (${LINK_PRODUCT_STYLESHEETS})();
  await document.fonts.ready;
  if (window.__editor) window.__editor.unmount();
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const mountOnce = () => {
    const container = document.createElement("div");
    container.style.cssText = "position:fixed;left:0;top:0;width:760px;height:560px;display:flex;flex-direction:column";
    document.body.append(container);
    const handle = { current: null };
    const root = createRoot(container);
    flushSync(() => root.render(React.createElement(WriteArea, { ref: handle, body, onBodyChange: () => {}, onImageFiles: () => {} })));
    return { handle, unmount: () => { root.unmount(); container.remove(); } };
  };
  const lineCount = body.split("\\n").length;
  const first = mountOnce();
  const layer = document.querySelector(".write-area__render");
  const shownAtMount = layer.children.length;
  const box = layer.getBoundingClientRect();
  const tops = [...layer.children].map((block) => block.getBoundingClientRect().top);
  const lastBottom = layer.lastElementChild.getBoundingClientRect().bottom;
  let frames = 0;
  while (layer.children.length < lineCount && frames < 10) { await frame(); frames++; }
  const field = document.querySelector(".write-area__input");
  const moved = tops.some((top, i) => Math.abs(layer.children[i].getBoundingClientRect().top - top) >= 0.5);
  const result = {
    lineCount, shownAtMount, screenFilled: lastBottom >= box.bottom, frames, moved,
    whole: layer.textContent === body + "\u200B",
    heights: [layer.scrollHeight, field.scrollHeight],
  };
  first.unmount();
  const second = mountOnce();
  result.readAtOnce = second.handle.current.render().children.length;
  second.unmount();
  return result;
}`;

describe("the editor in the real engine", () => {
  let session: NimbrelSession;
  let journal: string;

  beforeAll(async () => {
    session = await startNimbrel({ page: "driver/harness.html" });
    journal = await mkdtemp(join(session.home, "journal-"));
  });

  afterAll(async () => {
    await session?.stop();
  });

  const mount = (body: string, suffix = "0000") => inPage<boolean>(session, MOUNT, body, journal, entryOf(suffix));
  const field = () => session.driver.findElement({ css: ".write-area__input" });
  const pageState = <T>(expression: string) => inPage<T>(session, `async () => (${expression})`);

  it("keeps the text field and the render layer aligned while typing, and the caret on its character", async () => {
    expect(await mount("")).toBe(true);
    const lines = [
      "# Morning pages",
      "A **bold** move, an *aside*, `code`, ==marked== words[^n1] and \\*stars\\*.",
      "- first item",
      "second",
    ];
    const input = await field();
    for (const [i, line] of lines.entries()) {
      await input.sendKeys(line);
      if (i < lines.length - 1) await input.sendKeys(Key.ENTER);
    }
    // Enter on the last item continues the list, Enter on the empty item ends it.
    await input.sendKeys(Key.ENTER, Key.ENTER, Key.ENTER, "[^n1]: the note, ~~struck~~ and __strong__");
    const expected =
      "# Morning pages\nA **bold** move, an *aside*, `code`, ==marked== words[^n1] and \\*stars\\*.\n" +
      "- first item\n- second\n\n[^n1]: the note, ~~struck~~ and __strong__";

    const layout = await inPage<{ compared: number; worst: { dx: number; dy: number; at: number }; layer: string; value: string }>(
      session,
      LAYOUT_DRIFT,
    );
    expect(layout.value).toBe(expected);
    expect(layout.layer).toBe(expected + "\u200B");
    expect(layout.compared).toBe(expected.replace(/\n/g, "").length);
    expect(layout.worst.dx, `horizontal drift at offset ${layout.worst.at}`).toBeLessThan(1);
    expect(layout.worst.dy, `vertical drift at offset ${layout.worst.at}`).toBeLessThan(1);

    const emptyLine = expected.indexOf("\n\n") + 1;
    const offsets = [0, 2, expected.indexOf("bold"), expected.indexOf("code"), expected.indexOf("second"), emptyLine, expected.length - 1, expected.length];
    const carets = await inPage<{ offset: number; visible: string; fromLayer: boolean; mirror: number; character: number }[]>(
      session,
      CARET_DRIFT,
      offsets,
    );
    for (const caret of carets) {
      expect(caret.visible, `caret at ${caret.offset}`).toBe("visible");
      expect(caret.fromLayer, `caret at ${caret.offset} read from the render layer`).toBe(true);
      expect(caret.mirror, `caret at ${caret.offset} against the mirror`).toBeLessThan(1);
      expect(caret.character, `caret at ${caret.offset} against its character`).toBeLessThan(1);
    }
    // On the empty last line after a final line break.
    await input.sendKeys(Key.END, Key.ENTER);
    const [last] = await inPage<{ fromLayer: boolean; mirror: number }[]>(session, CARET_DRIFT, [expected.length + 1]);
    expect(last).toMatchObject({ fromLayer: true });
    expect(last.mirror).toBeLessThan(1);
    await screenshot(session, "editor-typed");
  });

  it("keeps the caret on its line at every offset around and inside note references", async () => {
    const body = "A note[^n1] here and[^2024-05-01] two.\n[^n1] starts a line\nends with one[^x]\n\n[^n1]: first\n[^x]: second";
    await mount(body);
    const drift = await inPage<{ offset: number; fromLayer: boolean; top: number; left: number; height: number }[]>(
      session,
      `async (load) => {
        const { measureCaret } = await load("editor/caretGeometry.ts");
        const { layerCaretCoords } = await load("editor/layerCaretCoords.ts");
        const textarea = document.querySelector(".write-area__input");
        const render = document.querySelector(".write-area__render");
        const out = [];
        for (let offset = 0; offset <= textarea.value.length; offset++) {
          const layer = layerCaretCoords(textarea, render, offset);
          const mirror = measureCaret(textarea, offset);
          out.push({
            offset,
            fromLayer: layer !== null,
            top: layer ? Math.abs(layer.top - mirror.top) : 0,
            left: layer ? Math.abs(layer.left - mirror.left) : 0,
            height: layer ? Math.abs(layer.height - mirror.height) : 0,
          });
        }
        return out;
      }`,
    );
    expect(drift).toHaveLength(body.length + 1);
    for (const caret of drift) {
      expect(caret.fromLayer, `caret at ${caret.offset} read from the render layer`).toBe(true);
      expect(Math.max(caret.top, caret.left, caret.height), `caret at ${caret.offset}`).toBeLessThan(1);
    }
    // The drawn caret, and so the scrolling that follows it, inside a reference and right after one.
    const inside = body.indexOf("n1]") + 1;
    const carets = await inPage<{ offset: number; visible: string; mirror: number }[]>(session, CARET_DRIFT, [
      body.indexOf("[^n1]"),
      inside,
      body.indexOf(" here"),
      body.indexOf("[^x]") + 4,
    ]);
    for (const caret of carets) {
      expect(caret.visible, `caret at ${caret.offset}`).toBe("visible");
      expect(caret.mirror, `drawn caret at ${caret.offset} against the mirror`).toBeLessThan(1);
    }
  });

  it("puts the caret where a click lands", async () => {
    const body = "# Title line\nSome **bold** text and a [link](https://example.org) here.\n\n- an item";
    await mount(body);
    const targets = [
      { offset: body.indexOf("Title") + 2, side: "left" },
      { offset: body.indexOf("bold") + 1, side: "right" },
      { offset: body.indexOf("link") + 2, side: "left" },
      { offset: body.indexOf("item") + 3, side: "right" },
    ];
    for (const target of targets) {
      const point = await inPage<{ x: number; y: number }>(
        session,
        `async (load, offset, side) => {
          const { rangeForOffsets } = await load("editor/inactiveSelection.ts");
          const render = document.querySelector(".write-area__render");
          const rect = [...rangeForOffsets(render, offset, offset + 1).getClientRects()].filter((r) => r.width > 0).pop();
          return { x: Math.round(rect.left + rect.width * (side === "left" ? 0.25 : 0.75)), y: Math.round(rect.top + rect.height / 2) };
        }`,
        target.offset,
        target.side,
      );
      await session.driver.actions().move({ x: point.x, y: point.y, origin: Origin.VIEWPORT }).click().perform();
      const caret = await pageState<number>('document.querySelector(".write-area__input").selectionStart');
      expect(caret).toBe(target.side === "left" ? target.offset : target.offset + 1);
    }
  });

  it("paints a long entry's first screen at mount and the rest of its layer right after, in place", async () => {
    const paragraph = (n: number) => `Paragraph ${n} with **bold**, an *aside* and a note[^n${n}] that runs on over a few lines of the page.`;
    const body = Array.from({ length: 300 }, (_, n) => (n % 10 === 9 ? `- item ${n}` : paragraph(n))).join("\n\n");
    const result = await inPage<{
      lineCount: number;
      shownAtMount: number;
      screenFilled: boolean;
      frames: number;
      moved: boolean;
      whole: boolean;
      heights: [number, number];
      readAtOnce: number;
    }>(session, LONG_MOUNT, body);
    expect(result.shownAtMount).toBeGreaterThan(0);
    expect(result.shownAtMount).toBeLessThan(result.lineCount / 4);
    expect(result.screenFilled).toBe(true);
    expect(result.frames).toBeLessThanOrEqual(2);
    expect(result.whole).toBe(true);
    expect(result.moved).toBe(false);
    expect(Math.abs(result.heights[0] - result.heights[1])).toBeLessThan(1);
    expect(result.readAtOnce).toBe(result.lineCount);
  });

  it("finds a reading click's offset, jumps on Ctrl+click and paints the selection under the palette", async () => {
    const body = "A line with a note[^n1] in it.\nAnother line of plain words.\n\n[^n1]: The note text";
    await mount(body);
    const located = await inPage<{ offset: number | null; expected: number; visibility: string }>(
      session,
      `async (load, offset) => {
        const { textareaOffsetAtPoint } = await load("editor/textareaOffsetAtPoint.ts");
        const { rangeForOffsets } = await load("editor/inactiveSelection.ts");
        const textarea = document.querySelector(".write-area__input");
        const render = document.querySelector(".write-area__render");
        const style = getComputedStyle(textarea);
        const padTop = parseFloat(style.paddingTop);
        const box = textarea.getBoundingClientRect();
        const rect = [...rangeForOffsets(render, offset, offset + 1).getClientRects()].filter((r) => r.width > 0).pop();
        // A reading column as tall as the field's content, so the click maps one to one.
        const placement = {
          clientY: rect.top + rect.height / 2,
          contentX: rect.left + rect.width / 4 - box.left - parseFloat(style.paddingLeft),
          contentY: rect.top + rect.height / 2 - box.top + textarea.scrollTop - padTop,
          contentHeight: textarea.scrollHeight - padTop - parseFloat(style.paddingBottom),
        };
        const found = textareaOffsetAtPoint(textarea, render, placement);
        return { offset: found && found.offset, expected: offset, visibility: textarea.style.visibility };
      }`,
      body.indexOf("plain") + 2,
    );
    expect(located).toEqual({ offset: located.expected, expected: located.expected, visibility: "" });

    const marker = await inPage<{ x: number; y: number }>(
      session,
      `async () => {
        const rect = document.querySelector(".write-area__render .md-fn-marker").getBoundingClientRect();
        return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
      }`,
    );
    await session.driver
      .actions()
      .keyDown(Key.CONTROL)
      .move({ ...marker, origin: Origin.VIEWPORT })
      .click()
      .keyUp(Key.CONTROL)
      .perform();
    const afterJump = await pageState<number>('document.querySelector(".write-area__input").selectionStart');
    expect(afterJump).toBe(body.indexOf("The note text"));

    const painted = await inPage<{ open: string | null; closed: boolean }>(
      session,
      `async (_load, start, end) => {
        const textarea = document.querySelector(".write-area__input");
        textarea.setSelectionRange(start, end);
        window.dispatchEvent(new CustomEvent("nimbrel:palette", { detail: true }));
        const highlight = CSS.highlights.get("nimbrel-inactive-selection");
        const open = highlight ? [...highlight][0].toString() : null;
        window.dispatchEvent(new CustomEvent("nimbrel:palette", { detail: false }));
        return { open, closed: !CSS.highlights.has("nimbrel-inactive-selection") };
      }`,
      body.indexOf("Another"),
      body.indexOf(" of plain"),
    );
    expect(painted).toEqual({ open: "Another line", closed: true });
  });

  it("records a composition as one change that replays to the saved text", async () => {
    await mount("Tea", "c0c0");
    const input = await field();
    await input.sendKeys(Key.END, " and ");
    // No input method runs under Xvfb: the engine's composition events are sent as an input method
    // sends them, with the field's value changing under them.
    const outcome = await inPage<{ body: string }>(
      session,
      `async () => {
        const textarea = document.querySelector(".write-area__input");
        const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
        const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
        const compose = (value, data) => {
          setValue.call(textarea, value);
          textarea.setSelectionRange(value.length, value.length);
          textarea.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertCompositionText", data, isComposing: true }));
        };
        textarea.dispatchEvent(new CompositionEvent("compositionstart", { bubbles: true, data: "" }));
        compose("Tea and k", "k");
        compose("Tea and \\u304b", "\\u304b");
        compose("Tea and \\u304b\\u3093", "\\u304b\\u3093");
        compose("Tea and \\u7f36", "\\u7f36");
        textarea.dispatchEvent(new CompositionEvent("compositionend", { bubbles: true, data: "\\u7f36" }));
        await frame();
        await window.__editor.bindRef.current.flush();
        return { body: window.__editor.body };
      }`,
    );
    expect(outcome.body).toBe("Tea and \u7f36");

    const folder = join(journal, "entries", "2024", "2024-05-01_101500_c0c0", "replays");
    const files = await readdir(folder);
    expect(files).toHaveLength(1);
    const lines = (await readFile(join(folder, files[0]), "utf8")).trimEnd().split("\n").map((line) => JSON.parse(line));
    expect(lines.map((line) => line.type)).toEqual(["meta", "insert", "insert", "insert", "insert", "insert", "composition"]);
    expect(lines.at(-1)).toMatchObject({ pos: 8, length: 0, text: "\u7f36" });

    // One undo step takes the whole composition back.
    await input.sendKeys(Key.chord(Key.CONTROL, "z"));
    await session.driver.wait(async () => (await pageState<string>("window.__editor.body")) === "Tea and ", 5000);
    await pageState('window.__editor.bindRef.current.commit("done")');
  });

  it("turns a pasted image into a pending photo referenced at the caret", async () => {
    await mount("Before after");
    const result = await inPage<{ body: string; pending: { filename: string; type: string; size: number }[]; errors: string[] }>(
      session,
      `async (load, journal) => {
        const textarea = document.querySelector(".write-area__input");
        textarea.focus();
        textarea.setSelectionRange(6, 6);
        const canvas = document.createElement("canvas");
        canvas.width = 8;
        canvas.height = 8;
        canvas.getContext("2d").fillRect(0, 0, 8, 8);
        const png = await new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
        const data = new DataTransfer();
        data.items.add(new File([png], "image.png", { type: "image/png" }));
        const paste = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
        textarea.dispatchEvent(paste);
        // The host part converts and names the photo, then the editor inserts its reference.
        await new Promise((resolve) => {
          const check = () => (window.__editor.body.includes("](photo_") || window.__editor.errors.length > 0 ? resolve() : requestAnimationFrame(check));
          check();
        });
        const photos = await load("journal/photos.ts");
        const { desktopHandle } = await load("host/storage.ts");
        await photos.writePendingPhotos(desktopHandle(journal), "2024", "2024-05-01_101500_0000", window.__editor.pending);
        return {
          body: window.__editor.body,
          pending: window.__editor.pending.map((p) => ({ filename: p.filename, type: p.file.type, size: p.file.size })),
          errors: window.__editor.errors,
        };
      }`,
      journal,
    );
    expect(result.errors).toEqual([]);
    expect(result.pending).toEqual([{ filename: "photo_001.png", type: "image/png", size: expect.any(Number) }]);
    expect(result.body).toBe("Before\n\n![](photo_001.png)\n\n after");
    const written = await readFile(join(journal, "entries", "2024", "2024-05-01_101500_0000", "photo_001.png"));
    expect(written.subarray(1, 4).toString()).toBe("PNG");
  });

  it("converts a HEIC photo to a JPEG, again and again, and refuses what it cannot convert", async () => {
    const outcome = await inPage<{
      converted: { name: string; type: string; width: number; height: number; white: number[]; bottom: number[] }[];
      failures: string[];
      workerRestored: boolean;
    }>(
      session,
      `async (load, heic, tenBit) => {
        const photos = await load("journal/photos.ts");
        const bytes = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const converted = [];
        for (const name of ["IMG_0001.HEIC", "IMG_0002.heif"]) {
          const jpeg = await photos.convertHeicToJpeg(new File([bytes(heic)], name, { type: "image/heic" }));
          const image = await createImageBitmap(jpeg);
          const canvas = document.createElement("canvas");
          canvas.width = image.width;
          canvas.height = image.height;
          const context = canvas.getContext("2d");
          context.drawImage(image, 0, 0);
          converted.push({
            name: jpeg.name,
            type: jpeg.type,
            width: image.width,
            height: image.height,
            white: [...context.getImageData(16, 16, 1, 1).data],
            bottom: [...context.getImageData(50, 46, 1, 1).data],
          });
        }
        const failures = [];
        for (const data of [bytes(tenBit), new Uint8Array([0, 0, 0, 24, 102, 116, 121, 112, 104, 101, 105, 99, 1, 2, 3, 4])]) {
          try {
            await photos.convertHeicToJpeg(new File([data], "broken.heic", { type: "image/heic" }));
            failures.push("converted");
          } catch (error) {
            failures.push(error.message);
          }
        }
        return { converted, failures, workerRestored: String(window.Worker).includes("[native code]") };
      }`,
      await fixture("photo.heic"),
      await fixture("photo-10bit.heic"),
    );
    for (const photo of outcome.converted) {
      expect(photo).toMatchObject({ type: "image/jpeg", width: 64, height: 48 });
      expect(Math.min(...photo.white.slice(0, 3))).toBeGreaterThan(225);
      // The gradient ends in blue at the bottom: the pixels are the picture's, not noise.
      expect(photo.bottom[2]).toBeGreaterThan(photo.bottom[0] + 60);
    }
    expect(outcome.converted.map((photo) => photo.name)).toEqual(["IMG_0001.jpg", "IMG_0002.jpg"]);
    expect(outcome.failures).toHaveLength(2);
    for (const failure of outcome.failures) expect(failure).toContain("This HEIC photo could not be converted");
    expect(outcome.failures[0]).toContain("10-bit");
    expect(outcome.workerRestored).toBe(true);
  });
});
