// Which archive members an import wants: the photos and videos of the new Day One entries, keyed
// by the member file names an export may give them.
import { normaliseMomentId, type DayOneEntry, type DayOneMedia } from "./dayOneFormat";

export interface PhotoTarget {
  identifier: string;
  ext: string;
  entryUuid: string;
  photoIndex: number;
  isHeic: boolean;
}

export interface VideoTarget {
  identifier: string;
  mimeType: string;
  entryUuid: string;
}

export const VIDEO_EXTENSIONS: readonly string[] = ["mp4", "mov", "m4v", "avi", "mkv"];
export const HEIC_EXTENSIONS: readonly string[] = ["heic", "heif"];

// The extension a copied photo gets always comes from this list, never from the export.
const PHOTO_EXTENSIONS: Readonly<Record<string, string>> = {
  jpeg: "jpg",
  jpg: "jpg",
  png: "png",
  gif: "gif",
  webp: "webp",
  tiff: "tiff",
  tif: "tiff",
  heic: "jpg",
  heif: "jpg",
};

export function videoMimeType(type: string): string {
  if (type === "mov" || type === "qt") return "video/quicktime";
  if (type === "mp4" || type === "m4v") return "video/mp4";
  return `video/${type.replace(/[^a-z0-9.+-]/g, "")}`;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function mediaItems(value: unknown): DayOneMedia[] {
  return Array.isArray(value) ? value.filter((item): item is DayOneMedia => typeof item === "object" && item !== null) : [];
}

export function photoType(item: DayOneMedia): string {
  return text(item.type).toLowerCase().replace(/^image\//, "").replace(/^public\./, "");
}

export function videoType(item: DayOneMedia): string {
  const type = (text(item.type) || "mp4").toLowerCase().replace(/^video\//, "").replace(/^public\./, "");
  return type === "quicktime" ? "mov" : type;
}

export function isVideoItem(item: DayOneMedia): boolean {
  return VIDEO_EXTENSIONS.includes(photoType(item));
}

/** What makes two media items one file: the md5 of its bytes, else its identifier. */
function identity(item: DayOneMedia): string {
  const md5 = text(item.md5).toLowerCase();
  return md5 !== "" ? `md5:${md5}` : `id:${normaliseMomentId(text(item.identifier))}`;
}

/**
 * Registers a target under a key. A key names one file: a second target joins it only when it is
 * the same photo or video (one file shared by two entries reaches both), never another one that
 * happens to share a file name.
 */
function register<T>(map: Map<string, T[]>, identities: Map<T, string>, key: string, target: T): void {
  if (key === "" || key.startsWith(".")) return;
  const held = map.get(key);
  if (!held) {
    map.set(key, [target]);
    return;
  }
  if (held.includes(target)) return;
  if (identities.get(held[0]) === identities.get(target)) held.push(target);
}

function memberKeys(item: DayOneMedia, extensions: readonly string[]): string[] {
  const keys: string[] = [];
  const md5 = text(item.md5).toLowerCase();
  const id = normaliseMomentId(text(item.identifier));
  for (const extension of extensions) {
    if (md5 !== "") keys.push(`${md5}.${extension}`);
    if (id !== "") keys.push(`${id}.${extension}`);
  }
  const fileName = text(item.fileName).toLowerCase();
  if (fileName !== "") keys.push(fileName);
  return keys;
}

export function buildPhotoTargets(entries: readonly DayOneEntry[]): Map<string, PhotoTarget[]> {
  const map = new Map<string, PhotoTarget[]>();
  const identities = new Map<PhotoTarget, string>();
  for (const entry of entries) {
    mediaItems(entry.photos).forEach((item, at) => {
      const type = photoType(item);
      if (VIDEO_EXTENSIONS.includes(type)) return;
      const isHeic = HEIC_EXTENSIONS.includes(type);
      const target: PhotoTarget = {
        identifier: text(item.identifier),
        ext: PHOTO_EXTENSIONS[type] ?? "jpg",
        entryUuid: entry.uuid,
        photoIndex: at + 1,
        isHeic,
      };
      identities.set(target, identity(item));
      const extensions = [type];
      if (type === "jpeg") extensions.push("jpg");
      if (type === "jpg") extensions.push("jpeg");
      if (isHeic) extensions.push("heic", "heif");
      for (const key of memberKeys(item, extensions.filter((x) => x !== ""))) register(map, identities, key, target);
    });
  }
  return map;
}

export function buildVideoTargets(entries: readonly DayOneEntry[]): Map<string, VideoTarget[]> {
  const map = new Map<string, VideoTarget[]>();
  const identities = new Map<VideoTarget, string>();
  for (const entry of entries) {
    for (const item of mediaItems(entry.videos)) {
      const type = videoType(item);
      const target: VideoTarget = { identifier: text(item.identifier), mimeType: videoMimeType(type), entryUuid: entry.uuid };
      identities.set(target, identity(item));
      const extensions = [type];
      if (type === "mp4") extensions.push("m4v");
      if (type === "mov") extensions.push("qt");
      for (const key of memberKeys(item, extensions)) register(map, identities, key, target);
    }
  }
  return map;
}

/** Photos and videos the export lists; a video given among the photos counts as a video, once. */
export function countDayOneMedia(entries: readonly DayOneEntry[]): { photos: number; videos: number } {
  let photos = 0;
  let videos = 0;
  for (const entry of entries) {
    const seen = new Set<string>();
    for (const item of mediaItems(entry.videos)) {
      videos++;
      seen.add(identity(item));
    }
    for (const item of mediaItems(entry.photos)) {
      if (!isVideoItem(item)) photos++;
      else if (!seen.has(identity(item))) {
        videos++;
        seen.add(identity(item));
      }
    }
  }
  return { photos, videos };
}

/** What an image file really is, from its first bytes; null for anything else. */
export function sniffImage(bytes: Uint8Array): "jpg" | "png" | "gif" | "webp" | "tiff" | "heic" | null {
  const ascii = (from: number, to: number) => String.fromCharCode(...bytes.subarray(from, to));
  if (bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return "jpg";
  if (bytes.length >= 8 && bytes[0] === 0x89 && ascii(1, 4) === "PNG") return "png";
  if (bytes.length >= 4 && ascii(0, 4) === "GIF8") return "gif";
  if (bytes.length >= 12 && ascii(0, 4) === "RIFF" && ascii(8, 12) === "WEBP") return "webp";
  if (bytes.length >= 4 && (ascii(0, 4) === "II*\0" || ascii(0, 4) === "MM\0*")) return "tiff";
  if (bytes.length >= 12 && ascii(4, 8) === "ftyp") {
    const brand = ascii(8, 12);
    if (["heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"].includes(brand)) return "heic";
  }
  return null;
}
