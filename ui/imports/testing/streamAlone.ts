// The floors the import benchmark measures itself against: fflate's streaming unzipper over the
// whole file in the import's slice size, every member decoded and discarded; and the same
// streaming with every photo's bytes written through the host's file service the way the import
// writes one (its own folder made, the bytes to a temporary file, renamed into place), one photo
// at a time.
import { Unzip, UnzipInflate, UnzipPassThrough } from "fflate";
import * as hostFs from "../../host/hostFs";
import { joinPath, TMP_SUFFIX } from "../../host/storage";
import { ZIP_SLICE_BYTES } from "../zipReader";

function joined(chunks: readonly Uint8Array[]): Uint8Array {
  if (chunks.length === 1) return chunks[0];
  const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

type MemberSink = (name: string, bytes: Uint8Array) => void;

function streamingUnzip(keep: (name: string) => boolean, sink: MemberSink): Unzip {
  const unzip = new Unzip((member) => {
    const chunks: Uint8Array[] = [];
    const wanted = keep(member.name);
    member.ondata = (_error, data, final) => {
      if (!wanted) return;
      chunks.push(data);
      if (!final) return;
      sink(member.name, joined(chunks));
    };
    member.start();
  });
  unzip.register(UnzipPassThrough);
  unzip.register(UnzipInflate);
  return unzip;
}

export async function streamWithFflateAlone(file: Blob): Promise<number> {
  let members = 0;
  const unzip = streamingUnzip(
    () => {
      members++;
      return false;
    },
    () => undefined,
  );
  for (let offset = 0; offset < file.size; offset += ZIP_SLICE_BYTES) {
    const end = Math.min(file.size, offset + ZIP_SLICE_BYTES);
    unzip.push(new Uint8Array(await file.slice(offset, end).arrayBuffer()), end >= file.size);
  }
  return members;
}

/** Streams the file and writes each photo member into a folder of its own below `folderPath`. */
export async function streamAndWritePhotos(file: Blob, folderPath: string, isPhoto: (name: string) => boolean): Promise<number> {
  const pending: Array<{ name: string; bytes: Uint8Array }> = [];
  const unzip = streamingUnzip(isPhoto, (name, bytes) => pending.push({ name, bytes }));
  let written = 0;
  for (let offset = 0; offset < file.size; offset += ZIP_SLICE_BYTES) {
    const end = Math.min(file.size, offset + ZIP_SLICE_BYTES);
    unzip.push(new Uint8Array(await file.slice(offset, end).arrayBuffer()), end >= file.size);
    for (const { name, bytes } of pending.splice(0)) {
      const folder = joinPath(folderPath, name.replace(/^.*\//, "").replace(/\.[^.]*$/, ""));
      await hostFs.mkdir(folder, false);
      const path = joinPath(folder, "photo_001.jpg");
      await hostFs.writeFile(path + TMP_SUFFIX, bytes);
      await hostFs.rename(path + TMP_SUFFIX, path);
      written++;
    }
  }
  return written;
}
