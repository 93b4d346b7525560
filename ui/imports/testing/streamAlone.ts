// fflate's streaming unzipper over a whole file in the import's slice size, every member decoded
// and discarded: the floor the import benchmark measures itself against.
import { Unzip, UnzipInflate, UnzipPassThrough } from "fflate";
import { ZIP_SLICE_BYTES } from "../zipReader";

export async function streamWithFflateAlone(file: Blob): Promise<number> {
  let members = 0;
  const unzip = new Unzip((member) => {
    members++;
    member.ondata = () => undefined;
    member.start();
  });
  unzip.register(UnzipPassThrough);
  unzip.register(UnzipInflate);
  for (let offset = 0; offset < file.size; offset += ZIP_SLICE_BYTES) {
    const end = Math.min(file.size, offset + ZIP_SLICE_BYTES);
    unzip.push(new Uint8Array(await file.slice(offset, end).arrayBuffer()), end >= file.size);
  }
  return members;
}
