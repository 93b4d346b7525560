// Photos on the desktop's clipboard. The web engine gives a paste no image (neither a copied
// picture nor a copied image file), so the editor asks the host: the picture itself in the first
// format the journal keeps that the clipboard offers, else the image files of a copied file list,
// read from disk.
import { invoke } from "./bridge";
import { readFile } from "./hostFs";
import { shownName } from "./storage";

// In order of preference; an application often offers one picture in several formats, and the
// first ones keep it as it was copied (a screenshot is a PNG).
const PICTURE_FORMATS: readonly (readonly [format: string, type: string, extension: string])[] = [
  ["image/png", "image/png", "png"],
  ["image/jpeg", "image/jpeg", "jpg"],
  ["image/jpg", "image/jpeg", "jpg"],
  ["image/gif", "image/gif", "gif"],
  ["image/webp", "image/webp", "webp"],
  ["image/avif", "image/avif", "avif"],
  ["image/heic", "image/heic", "heic"],
  ["image/heif", "image/heif", "heif"],
  ["image/bmp", "image/bmp", "bmp"],
];

// A copied file list: the standard one, and the one file managers of the desktop put beside it.
const FILE_LIST_FORMATS = ["text/uri-list", "x-special/gnome-copied-files"];

const IMAGE_TYPES_BY_EXTENSION: Readonly<Record<string, string>> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  avif: "image/avif",
  heic: "image/heic",
  heif: "image/heif",
  bmp: "image/bmp",
};

/**
 * Whether a paste the engine describes this way may hold a photo only the host can see: the engine
 * lists a copied file list without its addresses, a copied picture as nothing at all, and a picture
 * copied from a web page as that page's markup alone.
 */
export function mayHoldHostImages(data: DataTransfer | null): boolean {
  if (!data) return true;
  const types = [...(data.types ?? [])];
  if (types.includes("text/uri-list") || types.includes("Files")) return true;
  const html = data.getData("text/html");
  if (/<img\b/i.test(html)) return true;
  return !data.getData("text/plain") && !html;
}

/** The local files a file list names (file addresses on this machine), in order. */
export function filePathsOfList(text: string): string[] {
  const paths: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    const entry = line.trim();
    if (!entry || entry.startsWith("#")) continue;
    let url: URL;
    try {
      url = new URL(entry);
    } catch {
      continue; // "copy" or "cut" heading a file manager's list, or anything else
    }
    if (url.protocol !== "file:" || (url.hostname !== "" && url.hostname !== "localhost")) continue;
    try {
      paths.push(decodeURIComponent(url.pathname));
    } catch {
      // An address whose escapes are no UTF-8 names no file this interface can address.
    }
  }
  return paths;
}

export function imageTypeOfPath(path: string): string | null {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return null;
  return IMAGE_TYPES_BY_EXTENSION[name.slice(dot + 1).toLowerCase()] ?? null;
}

async function readPicture(formats: readonly string[]): Promise<File | null> {
  const offered = PICTURE_FORMATS.find(([format]) => formats.includes(format));
  if (!offered) return null;
  const [format, type, extension] = offered;
  const bytes = await invoke<Uint8Array | null>("plugin:clipboard|read_format", { format });
  if (!(bytes instanceof Uint8Array) || bytes.length === 0) return null;
  return new File([bytes as Uint8Array<ArrayBuffer>], `pasted.${extension}`, { type });
}

async function readListedImages(formats: readonly string[]): Promise<File[]> {
  const format = FILE_LIST_FORMATS.find((name) => formats.includes(name));
  if (!format) return [];
  const bytes = await invoke<Uint8Array | null>("plugin:clipboard|read_format", { format });
  if (!(bytes instanceof Uint8Array)) return [];
  const images = filePathsOfList(new TextDecoder().decode(bytes)).flatMap((path) => {
    const type = imageTypeOfPath(path);
    return type ? [{ path, type }] : [];
  });
  const files = await Promise.all(
    images.map(async ({ path, type }) => {
      try {
        const data = await readFile(path);
        return new File([data as Uint8Array<ArrayBuffer>], path.slice(path.lastIndexOf("/") + 1), { type });
      } catch (error) {
        console.warn(`[paste] skipped ${shownName(path)}: ${String(error)}`);
        return null;
      }
    }),
  );
  return files.filter((file) => file !== null);
}

/** The photos on the clipboard: the copied picture, else the copied image files; none when neither. */
export async function readClipboardImages(): Promise<File[]> {
  const formats = await invoke<string[]>("plugin:clipboard|available_formats");
  const picture = await readPicture(formats);
  if (picture) return [picture];
  return readListedImages(formats);
}
