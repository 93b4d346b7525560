// Reads how many bits per colour sample a HEIC/HEIF file's HEVC images use, from the decoder
// configuration boxes in its metadata (meta / iprp / ipco / hvcC). The browser converter decodes
// only 8-bit images correctly: a deeper one comes out as noise while reporting success, so it has
// to be turned away before conversion.

interface Box {
  type: string;
  start: number; // of the payload
  end: number;
}

function* boxes(view: DataView, from: number, to: number): Generator<Box> {
  let offset = from;
  while (offset + 8 <= to) {
    let size = view.getUint32(offset);
    const type = String.fromCharCode(
      view.getUint8(offset + 4),
      view.getUint8(offset + 5),
      view.getUint8(offset + 6),
      view.getUint8(offset + 7),
    );
    let header = 8;
    if (size === 1) {
      if (offset + 16 > to) return;
      size = Number(view.getBigUint64(offset + 8));
      header = 16;
    } else if (size === 0) {
      size = to - offset;
    }
    if (size < header || offset + size > to) return;
    yield { type, start: offset + header, end: offset + size };
    offset += size;
  }
}

function child(view: DataView, parent: Box, type: string, skip = 0): Box | undefined {
  for (const box of boxes(view, parent.start + skip, parent.end)) if (box.type === type) return box;
  return undefined;
}

// In the HEVC decoder configuration record, bitDepthLumaMinus8 and bitDepthChromaMinus8 are the
// low three bits of its 18th and 19th bytes.
const LUMA_DEPTH_OFFSET = 17;
const CHROMA_DEPTH_OFFSET = 18;

/** The largest bit depth of the file's HEVC images, or null when the file declares none. */
export function heifBitDepth(bytes: Uint8Array): number | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const file: Box = { type: "", start: 0, end: bytes.byteLength };
  const meta = child(view, file, "meta");
  // meta is a full box: version and flags come before its children.
  const iprp = meta && child(view, meta, "iprp", 4);
  const ipco = iprp && child(view, iprp, "ipco");
  if (!ipco) return null;
  let deepest: number | null = null;
  for (const box of boxes(view, ipco.start, ipco.end)) {
    if (box.type !== "hvcC" || box.start + CHROMA_DEPTH_OFFSET >= box.end) continue;
    const luma = 8 + (view.getUint8(box.start + LUMA_DEPTH_OFFSET) & 0x07);
    const chroma = 8 + (view.getUint8(box.start + CHROMA_DEPTH_OFFSET) & 0x07);
    deepest = Math.max(deepest ?? 0, luma, chroma);
  }
  return deepest;
}
