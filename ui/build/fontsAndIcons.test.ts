import { readdirSync, readFileSync } from "node:fs";
import type { AddressInfo } from "node:net";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";
import { createServer, type Plugin } from "vite";
import { describe, expect, it } from "vitest";
import { builtAssets, fontsAndIcons, pngToRgba, rasteriseIcon } from "./fontsAndIcons";

const repoRoot = fileURLToPath(new URL("../../", import.meta.url));
const iconSource = `${repoRoot}icons/icon.svg`;

function emittedFiles(): Map<string, Buffer> {
  const files = new Map<string, Buffer>();
  const plugin = fontsAndIcons() as Plugin & { generateBundle: (this: unknown) => void };
  plugin.generateBundle.call({
    emitFile: (file: { fileName: string; source: Buffer }) => files.set(file.fileName, file.source),
    error: (message: string) => {
      throw new Error(message);
    },
  });
  return files;
}

function pixel(rgba: Buffer, size: number, x: number, y: number): number[] {
  const at = (y * size + x) * 4;
  return [...rgba.subarray(at, at + 4)];
}

describe("the build output", () => {
  const files = emittedFiles();

  it("holds the four faces and three icons under the names the page, stylesheet and host use", () => {
    expect([...files.keys()].sort()).toEqual([
      "fonts/iAWriterDuoS-Bold.woff2",
      "fonts/iAWriterDuoS-BoldItalic.woff2",
      "fonts/iAWriterDuoS-Italic.woff2",
      "fonts/iAWriterDuoS-Regular.woff2",
      "icons/icon-192.png",
      "icons/icon-32.rgba",
      "icons/icon-512.png",
      "icons/icon.svg",
    ]);
    for (const [name, bytes] of files) {
      if (name.endsWith(".woff2")) expect(bytes.toString("latin1", 0, 4), name).toBe("wOF2");
    }
    expect(files.get("icons/icon.svg")).toEqual(readFileSync(iconSource));
  });

  it("keeps the four faces distinct", () => {
    const faces = [...files].filter(([name]) => name.endsWith(".woff2")).map(([, bytes]) => bytes.toString("base64"));
    expect(new Set(faces).size).toBe(4);
  });

  it.each([192, 512])("rasterises the icon at %i px as RGBA", (size) => {
    const { width, height, rgba } = pngToRgba(files.get(`icons/icon-${size}.png`)!);
    expect([width, height]).toEqual([size, size]);
    expect(pixel(rgba, size, 0, 0)[3]).toBe(0);
    expect(pixel(rgba, size, size >> 1, 2)).toEqual([0xc4, 0x83, 0x2a, 255]);
  });

  it("gives the window icon as 32 x 32 RGBA rows: accent square, clear corners, light initial", () => {
    const icon = files.get("icons/icon-32.rgba")!;
    expect(icon.length).toBe(4096);
    const corners = [
      [0, 0, 1, 1],
      [31, 0, -1, 1],
      [0, 31, 1, -1],
      [31, 31, -1, -1],
    ];
    for (const [x, y, dx, dy] of corners) {
      const clear = [
        [x, y],
        [x + dx, y],
        [x, y + dy],
      ].filter(([px, py]) => pixel(icon, 32, px, py)[3] === 0);
      expect(clear.length, `corner ${x},${y}`).toBe(3);
      expect(pixel(icon, 32, x + dx, y + dy)[3], `corner ${x},${y}`).toBeGreaterThan(0);
    }
    // Edge midpoints are the accent; the initial's diagonal stroke crosses the centre.
    expect(pixel(icon, 32, 16, 1)).toEqual([0xc4, 0x83, 0x2a, 255]);
    expect(pixel(icon, 32, 0, 16)).toEqual([0xc4, 0x83, 0x2a, 255]);
    const [r, g, b, a] = pixel(icon, 32, 16, 16);
    expect(Math.min(r, g, b)).toBeGreaterThan(200);
    expect(a).toBe(255);
  });

  it("rasterises the same bytes on every build", () => {
    const again = emittedFiles();
    for (const name of ["icons/icon-192.png", "icons/icon-512.png", "icons/icon-32.rgba"]) {
      expect(again.get(name)!.equals(files.get(name)!), name).toBe(true);
    }
  });
});

describe("the stylesheet's own references", () => {
  it("name only files the build emits", () => {
    const emitted = new Set(builtAssets().map((asset) => `/${asset.path}`));
    const folder = `${repoRoot}assets/`;
    const urls = readdirSync(folder)
      .filter((name) => name.endsWith(".css"))
      .flatMap((name) => [...readFileSync(folder + name, "utf8").matchAll(/url\(\s*["']?([^"')]+)/g)].map((m) => m[1]));
    expect(urls.length).toBeGreaterThanOrEqual(4);
    expect(urls.filter((url) => !emitted.has(url))).toEqual([]);
  });
});

describe("pngToRgba", () => {
  function chunk(type: string, data: Buffer): Buffer {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    return Buffer.concat([length, Buffer.from(type, "latin1"), data, Buffer.alloc(4)]);
  }

  function png(header: { width: number; height: number; depth: number; colourType: number; interlace: number }, rows: Buffer) {
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(header.width, 0);
    ihdr.writeUInt32BE(header.height, 4);
    ihdr.set([header.depth, header.colourType, 0, 0, header.interlace], 8);
    return Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk("IHDR", ihdr),
      chunk("IDAT", deflateSync(rows)),
      chunk("IEND", Buffer.alloc(0)),
    ]);
  }

  it("undoes every row filter", () => {
    // 2 x 5 pixels; each row uses another filter (none, sub, up, average, paeth), encoded by hand.
    const rows = Buffer.from([
      0, 10, 20, 30, 40, 50, 60, 70, 80,
      1, 1, 2, 3, 4, 4, 4, 4, 4,
      2, 5, 5, 5, 5, 5, 5, 5, 5,
      3, 8, 8, 8, 8, 3, 3, 3, 3,
      4, 1, 1, 1, 1, 2, 2, 2, 2,
    ]);
    const { rgba } = pngToRgba(png({ width: 2, height: 5, depth: 8, colourType: 6, interlace: 0 }, rows));
    expect([...rgba]).toEqual([
      10, 20, 30, 40, 50, 60, 70, 80,
      1, 2, 3, 4, 5, 6, 7, 8,
      6, 7, 8, 9, 10, 11, 12, 13,
      11, 11, 12, 12, 13, 14, 15, 15,
      12, 12, 13, 13, 15, 16, 17, 17,
    ]);
  });

  it.each([
    ["a file that is no PNG", Buffer.from("GIF89a not a png"), "not a PNG image"],
    [
      "a 16-bit image",
      png({ width: 1, height: 1, depth: 16, colourType: 6, interlace: 0 }, Buffer.alloc(9)),
      "not 8-bit non-interlaced RGBA",
    ],
    [
      "an RGB image without alpha",
      png({ width: 1, height: 1, depth: 8, colourType: 2, interlace: 0 }, Buffer.alloc(4)),
      "not 8-bit non-interlaced RGBA",
    ],
    [
      "an interlaced image",
      png({ width: 1, height: 1, depth: 8, colourType: 6, interlace: 1 }, Buffer.alloc(5)),
      "not 8-bit non-interlaced RGBA",
    ],
    [
      "image data shorter than its header says",
      png({ width: 4, height: 4, depth: 8, colourType: 6, interlace: 0 }, Buffer.alloc(17)),
      "cut short",
    ],
    [
      "an unknown row filter",
      png({ width: 1, height: 1, depth: 8, colourType: 6, interlace: 0 }, Buffer.from([7, 0, 0, 0, 0])),
      "unknown filter 7",
    ],
  ])("refuses %s", (_what, bytes, message) => {
    expect(() => pngToRgba(bytes)).toThrow(message);
  });
});

describe("rasteriseIcon", () => {
  it("says which file it could not rasterise", () => {
    expect(() => rasteriseIcon(`${repoRoot}icons/missing.svg`, 32)).toThrow(/missing\.svg at 32 px/);
  });
});

describe("the dev server", () => {
  it("serves the faces and icons under their build paths", async () => {
    const server = await createServer({
      configFile: false,
      root: fileURLToPath(new URL("../", import.meta.url)),
      logLevel: "silent",
      optimizeDeps: { noDiscovery: true, include: [] },
      server: { port: 0, host: "127.0.0.1" },
      plugins: [fontsAndIcons()],
    });
    await server.listen();
    try {
      const { port } = server.httpServer!.address() as AddressInfo;
      const fetchBytes = async (path: string) => {
        const response = await fetch(`http://127.0.0.1:${port}${path}`);
        return { type: response.headers.get("content-type"), bytes: Buffer.from(await response.arrayBuffer()) };
      };
      const font = await fetchBytes("/fonts/iAWriterDuoS-BoldItalic.woff2");
      expect(font.type).toBe("font/woff2");
      expect(font.bytes).toEqual(emittedFile("fonts/iAWriterDuoS-BoldItalic.woff2"));
      const svg = await fetchBytes("/icons/icon.svg");
      expect(svg.type).toBe("image/svg+xml");
      expect(svg.bytes).toEqual(readFileSync(iconSource));
      const png192 = await fetchBytes("/icons/icon-192.png");
      expect(pngToRgba(png192.bytes).width).toBe(192);
    } finally {
      await server.close();
    }
  });
});

function emittedFile(name: string): Buffer {
  return builtAssets().find((asset) => asset.path === name)!.produce();
}
