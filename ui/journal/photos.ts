// An entry's photos: files in the entry's own folder entries/<YYYY>/<name>/, listed in its front
// matter and placed in the body as Markdown image references whose target is the bare file name.
import type { BodyEdit } from "./highlights";
import { errorText } from "../host/errorText";
import { deleteFile, ensureDir, openDir, readBlob, removeDir, shownName, writeBlob, type DirHandle } from "../host/storage";
import { heicToJpeg } from "./heicConversion";
import { ENTRIES_DIR } from "./entryFiles";

export { entryBaseName } from "./entryFiles";

export interface PendingPhoto {
  file: File;
  filename: string;
}

export const PHOTO_NAME_RE = /^photo_(\d+)\./;
export const IMAGE_REF_RE = /!\[([^\]]*)\]\(([^)\s]+)(?:\s+"[^"]*")?\)/g;
export const EXTERNAL_IMAGE_RE = /^(https?:|data:|blob:)/i;

const HEIC_NAME_RE = /\.hei[cf]$/i;
const HEIC_TYPES = new Set(["image/heic", "image/heif"]);
const EDITOR_JPEG_QUALITY = 0.9;

export async function convertHeicToJpeg(file: File): Promise<File> {
  if (!HEIC_TYPES.has(file.type) && !HEIC_NAME_RE.test(file.name)) return file;
  const jpeg = await heicToJpeg(file, EDITOR_JPEG_QUALITY);
  return new File([jpeg], file.name.replace(HEIC_NAME_RE, ".jpg"), { type: "image/jpeg" });
}

// EXIF tag numbers: DateTimeOriginal, DateTimeDigitized and DateTime, in that order of preference
// (the reader's own names for the last two differ, so they are asked for by number).
const DATE_TIME_ORIGINAL = 0x9003;
const DATE_TIME_DIGITIZED = 0x9004;
const DATE_TIME = 0x0132;

export async function readExifDate(file: File): Promise<Date | null> {
  try {
    // The reader comes with the first photo, not with the first screen.
    const { default: exifr } = await import("exifr");
    const tags: Record<number, unknown> | undefined = await exifr.parse(await file.arrayBuffer(), {
      ifd0: { pick: [DATE_TIME] },
      exif: { pick: [DATE_TIME_ORIGINAL, DATE_TIME_DIGITIZED] },
      ifd1: false,
      gps: false,
      interop: false,
      makerNote: false,
      userComment: false,
      xmp: false,
      icc: false,
      iptc: false,
      jfif: false,
      ihdr: false,
      translateKeys: false,
      mergeOutput: true,
    });
    if (!tags) return null;
    const value = [DATE_TIME_ORIGINAL, DATE_TIME_DIGITIZED, DATE_TIME]
      .map((tag) => tags[tag])
      .find((v) => v !== undefined && v !== null);
    if (value === undefined) return null;
    const date = value instanceof Date ? value : new Date(String(value));
    return Number.isNaN(date.getTime()) ? null : date;
  } catch {
    return null;
  }
}

async function assetFolder(root: DirHandle, year: string, base: string, create: boolean): Promise<DirHandle> {
  return create ? ensureDir(root, ENTRIES_DIR, year, base) : openDir(root, ENTRIES_DIR, year, base);
}

export async function writePendingPhotos(
  root: DirHandle,
  year: string,
  base: string,
  pending: readonly PendingPhoto[],
): Promise<void> {
  if (pending.length === 0) return;
  const folder = await assetFolder(root, year, base, true);
  for (const photo of pending) await writeBlob(folder, photo.filename, photo.file);
}

export async function photoObjectUrl(root: DirHandle, year: string, base: string, filename: string): Promise<string> {
  const blob = await readBlob(await assetFolder(root, year, base, false), filename);
  return URL.createObjectURL(blob);
}

function failureText(error: unknown): string {
  const text = errorText(error);
  return text.length > 300 ? `${text.slice(0, 300)}…` : text;
}

/**
 * Object addresses of the photos that can be read, by name. A photo that cannot (gone, or named
 * so that the host refuses it) is left out with a console line, and the others still show.
 */
export async function readablePhotoUrls(
  root: DirHandle,
  year: string,
  base: string,
  names: readonly string[],
): Promise<Map<string, string>> {
  const settled = await Promise.allSettled(names.map((name) => photoObjectUrl(root, year, base, name)));
  const urls = new Map<string, string>();
  settled.forEach((result, at) => {
    if (result.status === "fulfilled") urls.set(names[at], result.value);
    else console.warn(`[photos] skipped ${shownName(names[at])}: ${failureText(result.reason)}`);
  });
  return urls;
}

/** Removes a saved photo; one already gone counts as removed, a refusal rejects with its reason. */
export async function deletePhoto(root: DirHandle, year: string, base: string, filename: string): Promise<void> {
  await deleteFile(await assetFolder(root, year, base, false), filename);
}

export async function deleteEntryAssets(root: DirHandle, year: string, base: string): Promise<void> {
  await removeDir(await openDir(root, ENTRIES_DIR, year), base);
}

export function referencedPhotos(body: string, names: readonly string[]): Set<string> {
  const wanted = new Set(names);
  const found = new Set<string>();
  for (const match of body.matchAll(IMAGE_REF_RE)) if (wanted.has(match[2])) found.add(match[2]);
  return found;
}

export function resolveImageTargets(body: string, addresses: ReadonlyMap<string, string>): string {
  return body.replace(IMAGE_REF_RE, (ref, alt: string, target: string) => {
    if (EXTERNAL_IMAGE_RE.test(target)) return ref;
    const address = addresses.get(target);
    return address === undefined ? "" : `![${alt}](${address})`;
  });
}

export function nextPhotoName(existing: readonly string[], extension: string): string {
  let highest = 0;
  for (const name of existing) {
    const match = PHOTO_NAME_RE.exec(name);
    if (match) highest = Math.max(highest, Number(match[1]));
  }
  return `photo_${String(highest + 1).padStart(3, "0")}.${extension}`;
}

export function photoExtension(file: File): string {
  const dot = file.name.lastIndexOf(".");
  if (dot >= 0 && dot < file.name.length - 1) return file.name.slice(dot + 1).toLowerCase();
  const subtype = file.type.split("/")[1]?.toLowerCase();
  if (subtype) return subtype === "jpeg" ? "jpg" : subtype;
  return "jpg";
}

// Files added together take consecutive numbers after every name already taken, each seeing the
// ones before it in the batch.
export function namePendingPhotos(files: readonly File[], taken: readonly string[]): PendingPhoto[] {
  const names = [...taken];
  return files.map((file) => {
    const filename = nextPhotoName(names, photoExtension(file));
    names.push(filename);
    return { file, filename };
  });
}

export function insertImageRefs(body: string, selStart: number, selEnd: number, names: readonly string[]): BodyEdit {
  let before = body.slice(0, selStart);
  const after = body.slice(selEnd);
  const refs = names.map((name) => `![](${name})`).join("\n\n");

  let separatorBefore: string;
  if (before === "" || before.endsWith("\n\n")) separatorBefore = "";
  else if (before.endsWith("\n")) separatorBefore = "\n";
  else separatorBefore = "\n\n";
  if (separatorBefore !== "") before = before.replace(/[ \t]+$/, "");

  let separatorAfter: string;
  if (after === "") separatorAfter = "\n\n";
  else if (after.startsWith("\n\n")) separatorAfter = "";
  else if (after.startsWith("\n")) separatorAfter = "\n";
  else separatorAfter = "\n\n";

  const newBody = before + separatorBefore + refs + separatorAfter + after;
  let caret = before.length + separatorBefore.length + refs.length;
  for (let step = 0; step < 2 && newBody[caret] === "\n"; step++) caret++;
  return { body: newBody, caret };
}

export function removeImageRefs(body: string, name: string): string {
  let removed = false;
  const without = body.replace(IMAGE_REF_RE, (ref, _alt: string, target: string) => {
    if (target !== name) return ref;
    removed = true;
    return "";
  });
  if (!removed) return body;
  return without
    .replace(/[ \t]+$/gm, "")
    .replace(/\n{3,}/g, "\n\n")
    .replace(/^\n+/, "")
    .replace(/\s+$/, "");
}
