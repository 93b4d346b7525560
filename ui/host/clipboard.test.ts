import { promises as fs } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { filePathsOfList, readClipboardImages } from "./clipboard";
import { offerClipboard } from "./testing/clipboardHost";
import { installNodeHost, type NodeHost } from "./testing/nodeHost";

describe("the files a copied file list names", () => {
  it.each([
    ["a list with line ends of either kind", "file:///home/ana/a.png\r\nfile:///home/ana/b.jpg\n", ["/home/ana/a.png", "/home/ana/b.jpg"]],
    ["escaped names", "file:///home/ana/Holiday%20photo%20%C3%A9t%C3%A9.JPG", ["/home/ana/Holiday photo été.JPG"]],
    ["a file manager's list after its heading", "copy\nfile:///tmp/x.png", ["/tmp/x.png"]],
    ["comments, blanks, this machine by name", "# from the file manager\n\nfile://localhost/tmp/y.png\n", ["/tmp/y.png"]],
    ["other machines and other schemes", "file://server/share/a.png\nhttps://example.org/b.png\nsmb://x/c.png", []],
    ["escapes that are no UTF-8", "file:///tmp/%FF.png\nfile:///tmp/ok.png", ["/tmp/ok.png"]],
  ])("%s", (_case, list, paths) => {
    expect(filePathsOfList(list)).toEqual(paths);
  });
});

describe("the photos on the clipboard", () => {
  let host: NodeHost;
  beforeEach(async () => {
    host = await installNodeHost();
  });
  afterEach(async () => {
    await host.dispose();
  });

  const offer = (clipboard: Record<string, Uint8Array>) => offerClipboard(host, clipboard);

  it("takes the picture in the first format the journal keeps, before any file list", async () => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
    offer({
      "image/bmp": new Uint8Array([0x42, 0x4d]),
      "image/jpeg": new Uint8Array([0xff, 0xd8]),
      "image/png": png,
      "text/uri-list": new TextEncoder().encode("file:///nowhere/a.png"),
    });
    const [file, ...rest] = await readClipboardImages();
    expect(rest).toEqual([]);
    expect([file.name, file.type]).toEqual(["pasted.png", "image/png"]);
    expect(new Uint8Array(await file.arrayBuffer())).toEqual(png);
  });

  it("reads the image files of a file list, skipping other files and files that are gone", async () => {
    await fs.writeFile(join(host.root, "a.JPG"), "jpeg bytes");
    await fs.writeFile(join(host.root, "notes.txt"), "text");
    const list = [join(host.root, "a.JPG"), join(host.root, "notes.txt"), join(host.root, "gone.png")]
      .map((path) => `file://${encodeURI(path)}`)
      .join("\r\n");
    offer({ "text/uri-list": new TextEncoder().encode(list), "text/plain": new TextEncoder().encode(list) });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const files = await readClipboardImages();
    expect(warn.mock.calls.map(([text]) => String(text))).toEqual([expect.stringContaining("gone.png")]);
    warn.mockRestore();
    expect(files.map((file) => [file.name, file.type, file.size])).toEqual([["a.JPG", "image/jpeg", 10]]);
  });

  it("finds nothing on a clipboard of text", async () => {
    offer({ "text/plain": new TextEncoder().encode("hello") });
    expect(await readClipboardImages()).toEqual([]);
  });
});
