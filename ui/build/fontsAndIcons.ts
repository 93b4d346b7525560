import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import { searchForWorkspaceRoot, type Plugin } from "vite";

// Emits the typeface and the icons into the build output under the fixed paths the page and the
// stylesheet name, and serves the same bytes from the dev server. The paths stay unhashed because
// index.html, the stylesheet and the host refer to them by name.

const repoRoot = fileURLToPath(new URL("../../", import.meta.url));
const iconSource = `${repoRoot}icons/icon.svg`;

// The typeface comes from the npm package so that no font file is checked in or fetched at run
// time; the package names its faces by weight and style, the page by face name.
const fontFaces: Record<string, string> = {
  "iAWriterDuoS-Regular": "ia-writer-duo-latin-400-normal",
  "iAWriterDuoS-Italic": "ia-writer-duo-latin-400-italic",
  "iAWriterDuoS-Bold": "ia-writer-duo-latin-700-normal",
  "iAWriterDuoS-BoldItalic": "ia-writer-duo-latin-700-italic",
};

const WINDOW_ICON_SIZE = 32;

interface BuiltAsset {
  path: string;
  contentType: string;
  produce: () => Buffer;
}

function fontFilesFolder(): string {
  const require = createRequire(import.meta.url);
  const manifest = require.resolve("@fontsource/ia-writer-duo/package.json");
  return manifest.replace(/package\.json$/, "files/");
}

// The same installed fonts give the same bytes on every build: the initial is drawn in the serif
// face fontconfig picks (Georgia where it is installed), and no time or path goes into the PNG.
export function rasteriseIcon(svgPath: string, size: number): Buffer {
  try {
    return execFileSync(
      "rsvg-convert",
      ["--width", String(size), "--height", String(size), "--format", "png", svgPath],
      { maxBuffer: 16 * 1024 * 1024, stdio: ["ignore", "pipe", "pipe"] },
    );
  } catch (error) {
    const failure = error as NodeJS.ErrnoException & { stderr?: Buffer };
    if (failure.code === "ENOENT") {
      throw new Error(
        `rsvg-convert is not installed (Debian package librsvg2-bin); it rasterises ${svgPath}`,
      );
    }
    const detail = failure.stderr?.toString().trim() || failure.message;
    throw new Error(`rsvg-convert could not rasterise ${svgPath} at ${size} px: ${detail}`);
  }
}

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function paeth(left: number, up: number, upLeft: number): number {
  const estimate = left + up - upLeft;
  const toLeft = Math.abs(estimate - left);
  const toUp = Math.abs(estimate - up);
  const toUpLeft = Math.abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// The host wants the window icon as bare RGBA rows, top to bottom. rsvg-convert only writes
// 8-bit non-interlaced RGBA PNGs, so that is the one form this decoder accepts; anything else is
// reported rather than misread.
export function pngToRgba(png: Buffer): { width: number; height: number; rgba: Buffer } {
  if (png.length < 8 || !png.subarray(0, 8).equals(PNG_SIGNATURE)) {
    throw new Error("not a PNG image");
  }
  let width = 0;
  let height = 0;
  const compressed: Buffer[] = [];
  for (let at = 8; at + 8 <= png.length; ) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (data.length !== length) throw new Error(`PNG chunk ${type} is cut short`);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const [depth, colourType, , , interlace] = data.subarray(8, 13);
      if (depth !== 8 || colourType !== 6 || interlace !== 0) {
        throw new Error(
          `PNG is not 8-bit non-interlaced RGBA (depth ${depth}, colour type ${colourType}, interlace ${interlace})`,
        );
      }
    } else if (type === "IDAT") {
      compressed.push(data);
    } else if (type === "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (width === 0 || height === 0) throw new Error("PNG has no image header");

  const stride = width * 4;
  const filtered = inflateSync(Buffer.concat(compressed));
  if (filtered.length < height * (stride + 1)) throw new Error("PNG image data is cut short");
  const rgba = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = filtered[y * (stride + 1)];
    const source = y * (stride + 1) + 1;
    const row = y * stride;
    for (let x = 0; x < stride; x++) {
      const raw = filtered[source + x];
      const left = x >= 4 ? rgba[row + x - 4] : 0;
      const up = y > 0 ? rgba[row - stride + x] : 0;
      const upLeft = x >= 4 && y > 0 ? rgba[row - stride + x - 4] : 0;
      let predicted: number;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) >> 1; break;
        case 4: predicted = paeth(left, up, upLeft); break;
        default: throw new Error(`PNG row ${y} has unknown filter ${filter}`);
      }
      rgba[row + x] = (raw + predicted) & 0xff;
    }
  }
  return { width, height, rgba };
}

function windowIcon(): Buffer {
  const { width, height, rgba } = pngToRgba(rasteriseIcon(iconSource, WINDOW_ICON_SIZE));
  if (width !== WINDOW_ICON_SIZE || height !== WINDOW_ICON_SIZE) {
    throw new Error(`window icon came out ${width}x${height}, not ${WINDOW_ICON_SIZE}x${WINDOW_ICON_SIZE}`);
  }
  return rgba;
}

export function builtAssets(): BuiltAsset[] {
  const fonts = fontFilesFolder();
  return [
    ...Object.entries(fontFaces).map(([face, file]) => ({
      path: `fonts/${face}.woff2`,
      contentType: "font/woff2",
      produce: () => readFileSync(`${fonts}${file}.woff2`),
    })),
    { path: "icons/icon.svg", contentType: "image/svg+xml", produce: () => readFileSync(iconSource) },
    ...[192, 512].map((size) => ({
      path: `icons/icon-${size}.png`,
      contentType: "image/png",
      produce: () => rasteriseIcon(iconSource, size),
    })),
    // Embedded by the host as its window icon; no page asks for it.
    { path: "icons/icon-32.rgba", contentType: "application/octet-stream", produce: windowIcon },
  ];
}

export function fontsAndIcons(): Plugin {
  return {
    name: "nimbrel-fonts-and-icons",

    config(config) {
      return {
        // The stylesheet names these paths as they are served, and this plugin supplies them;
        // marking them external keeps the build from looking for them among the sources.
        build: { rollupOptions: { external: [/^\/fonts\//, /^\/icons\//] } },
        // The stylesheet lives in the repository's assets folder, beside (not inside) ui/.
        server: {
          fs: { allow: [searchForWorkspaceRoot(config.root ?? process.cwd()), `${repoRoot}assets`] },
        },
      };
    },

    generateBundle() {
      for (const asset of builtAssets()) {
        let source: Buffer;
        try {
          source = asset.produce();
        } catch (error) {
          this.error(`${asset.path}: ${(error as Error).message}`);
        }
        this.emitFile({ type: "asset", fileName: asset.path, source });
      }
    },

    configureServer(server) {
      const byPath = new Map(builtAssets().map((asset) => [`/${asset.path}`, asset]));
      server.middlewares.use((request, response, next) => {
        const asset = byPath.get((request.url ?? "").split("?")[0]);
        if (!asset) return next();
        try {
          // Produced per request so that an edited icon shows on reload.
          const body = asset.produce();
          response.setHeader("Content-Type", asset.contentType);
          response.setHeader("Cache-Control", "no-cache");
          response.end(body);
        } catch (error) {
          next(error);
        }
      });
    },
  };
}
