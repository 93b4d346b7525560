// The media of a Day One import copied into the new entries' folders: each photo as it stands (a
// HEIC one as a JPEG), each video as its first frame, and every copy recorded on its entry with
// the moment reference that will point at it.
import * as hostFs from "../host/hostFs";
import { joinPath, writeAtomically, writeBlob, type DirHandle } from "../host/storage";
import { heicToJpeg } from "../journal/heicConversion";
import { normaliseMomentId, type DayOneEntry } from "./dayOneFormat";
import type { ImportFolders } from "./dayOneFolders";
import { buildPhotoTargets, buildVideoTargets, sniffImage, type PhotoTarget, type VideoTarget } from "./dayOneMedia";
import type { NewEntry } from "./dayOneNewEntries";
import { videoFirstFrame } from "./videoFrame";
import { importZipMedia } from "./zipReader";

export const DAYONE_JPEG_QUALITY = 0.85;

/** The decoders an import uses; tests put stand-ins where the page's engine is needed. */
export interface DayOneMediaTools {
  heicToJpeg: (blob: Blob, quality: number) => Promise<Blob>;
  videoFirstFrame: (bytes: Uint8Array, mimeType: string) => Promise<Blob | null>;
}

export const pageTools: DayOneMediaTools = { heicToJpeg, videoFirstFrame };

/** Where one import's media go and how they are read. */
export interface MediaCopy {
  file: Blob;
  sources: readonly DayOneEntry[];
  byUuid: ReadonlyMap<string, NewEntry>;
  folders: ImportFolders;
  tools: DayOneMediaTools;
  progress: (text: string) => void;
}

function photoName(number: number, ext: string): string {
  return `photo_${String(number).padStart(3, "0")}.${ext}`;
}

// The member's bytes as they stand, written before the next member is read over them.
function writeBytes(folder: DirHandle, name: string, bytes: Uint8Array): Promise<void> {
  return writeAtomically(joinPath(folder.dir.path, name), (temporaryPath) => hostFs.writeFile(temporaryPath, bytes));
}

// The member's own bytes decide: an export may call a HEIC file a JPEG, or the other way round.
async function photoToWrite(
  target: PhotoTarget,
  bytes: Uint8Array,
  tools: DayOneMediaTools,
): Promise<{ name: string; image: Uint8Array }> {
  const kind = sniffImage(bytes) ?? (target.isHeic ? "heic" : null);
  if (!kind) throw new Error("not an image this journal can show");
  const image =
    kind === "heic"
      ? new Uint8Array(
          await (await tools.heicToJpeg(new Blob([bytes as Uint8Array<ArrayBuffer>]), DAYONE_JPEG_QUALITY)).arrayBuffer(),
        )
      : bytes;
  return { name: photoName(target.photoIndex, kind === "heic" ? "jpg" : kind), image };
}

/** Copies the photos; answers how many could not be copied from any of their names. */
export async function copyPhotos(copy: MediaCopy): Promise<number> {
  const { file, byUuid, folders, tools, progress } = copy;
  // A target that failed from one member may still be copied from another of its names.
  const copied = new Set<object>();
  const failedCopies = new Set<object>();
  const photoTargets = buildPhotoTargets(copy.sources);
  if (photoTargets.size > 0) {
    await importZipMedia(
      file,
      photoTargets,
      async (targets, bytes) => {
        for (const target of targets) {
          if (copied.has(target)) continue;
          const entry = byUuid.get(target.entryUuid);
          if (!entry) continue;
          try {
            const { name, image } = await photoToWrite(target, bytes, tools);
            await writeBytes(await folders.mediaFolderOf(entry), name, image);
            copied.add(target);
            if (!entry.media.includes(name)) entry.media.push(name);
            entry.refs.set(normaliseMomentId(target.identifier), name);
          } catch {
            failedCopies.add(target);
          }
        }
      },
      progress,
      "photos",
      // A member too large to read is reported with the photos that failed.
      (targets) => targets.forEach((target) => failedCopies.add(target)),
    );
  }
  return [...failedCopies].filter((target) => !copied.has(target)).length;
}

async function firstFrame(waiting: readonly VideoTarget[], bytes: Uint8Array, tools: DayOneMediaTools): Promise<Blob | null> {
  try {
    return await tools.videoFirstFrame(bytes, waiting[0].mimeType);
  } catch {
    return null;
  }
}

/** Copies each video's first frame as a photo; answers how many videos gave none. */
export async function copyVideoFrames(copy: MediaCopy): Promise<number> {
  const { file, byUuid, folders, tools, progress } = copy;
  const framed = new Set<object>();
  const failedFrameTargets = new Set<object>();
  const videoTargets = buildVideoTargets(copy.sources);
  if (videoTargets.size > 0) {
    await importZipMedia(
      file,
      videoTargets,
      async (targets, bytes) => {
        const waiting = targets.filter((target) => !framed.has(target) && byUuid.has(target.entryUuid));
        if (waiting.length === 0) return;
        const frame = await firstFrame(waiting, bytes, tools);
        for (const target of waiting) {
          const entry = byUuid.get(target.entryUuid)!;
          if (!frame) {
            failedFrameTargets.add(target);
            continue;
          }
          try {
            let number = entry.media.length + 1;
            while (entry.media.includes(photoName(number, "jpg"))) number++;
            const name = photoName(number, "jpg");
            await writeBlob(await folders.mediaFolderOf(entry), name, frame);
            entry.media.push(name);
            entry.frames.push(name);
            entry.refs.set(normaliseMomentId(target.identifier), name);
            framed.add(target);
          } catch {
            failedFrameTargets.add(target);
          }
        }
      },
      progress,
      "video frames",
      (targets) => targets.forEach((target) => byUuid.has(target.entryUuid) && failedFrameTargets.add(target)),
    );
  }
  return [...failedFrameTargets].filter((target) => !framed.has(target)).length;
}
