// A QuickTime movie of a few Motion-JPEG frames, written box by box: a real video that the web
// engine decodes, made without an encoder from any JPEG image.
function u32(value: number): number[] {
  return [(value >>> 24) & 255, (value >>> 16) & 255, (value >>> 8) & 255, value & 255];
}

function u16(value: number): number[] {
  return [(value >>> 8) & 255, value & 255];
}

function ascii(text: string): number[] {
  return Array.from(text, (c) => c.charCodeAt(0));
}

function box(type: string, ...parts: Array<number[] | Uint8Array>): Uint8Array {
  const size = 8 + parts.reduce((sum, part) => sum + part.length, 0);
  const out = new Uint8Array(size);
  out.set([...u32(size), ...ascii(type)]);
  let at = 8;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

const MATRIX = [...u32(0x10000), ...u32(0), ...u32(0), ...u32(0), ...u32(0x10000), ...u32(0), ...u32(0), ...u32(0), ...u32(0x40000000)];

export function mjpegMovie(jpeg: Uint8Array, width: number, height: number, frames = 2): Uint8Array {
  const timescale = 600;
  const frameDuration = 300;
  const duration = frames * frameDuration;
  const ftyp = box("ftyp", ascii("qt  "), u32(0x200), ascii("qt  "));
  const samples = new Uint8Array(jpeg.length * frames);
  for (let i = 0; i < frames; i++) samples.set(jpeg, i * jpeg.length);
  const mdat = box("mdat", samples);
  const dataOffset = ftyp.length + 8;

  const mvhd = box("mvhd", u32(0), u32(0), u32(0), u32(timescale), u32(duration), u32(0x10000), u16(0x100), new Array(10).fill(0), MATRIX, new Array(24).fill(0), u32(2));
  const tkhd = box("tkhd", u32(3), u32(0), u32(0), u32(1), u32(0), u32(duration), new Array(8).fill(0), u16(0), u16(0), u16(0), u16(0), MATRIX, u32(width << 16), u32(height << 16));
  const mdhd = box("mdhd", u32(0), u32(0), u32(0), u32(timescale), u32(duration), u16(0), u16(0));
  const hdlr = box("hdlr", u32(0), ascii("mhlr"), ascii("vide"), u32(0), u32(0), u32(0), [0]);
  const vmhd = box("vmhd", u32(1), u16(0x40), u16(0x8000), u16(0x8000), u16(0x8000));
  const dinf = box("dinf", box("dref", u32(0), u32(1), box("alis", u32(1))));
  const compressor = new Array(32).fill(0);
  compressor.splice(0, 6, 5, ...ascii("Photo"));
  const sampleEntry = box(
    "jpeg",
    new Array(6).fill(0),
    u16(1),
    u16(0),
    u16(0),
    u32(0),
    u32(0),
    u32(512),
    u16(width),
    u16(height),
    u32(72 << 16),
    u32(72 << 16),
    u32(0),
    u16(1),
    compressor,
    u16(24),
    u16(0xffff),
  );
  const stsd = box("stsd", u32(0), u32(1), sampleEntry);
  const stts = box("stts", u32(0), u32(1), u32(frames), u32(frameDuration));
  const stsc = box("stsc", u32(0), u32(1), u32(1), u32(frames), u32(1));
  const stsz = box("stsz", u32(0), u32(0), u32(frames), ...Array.from({ length: frames }, () => u32(jpeg.length)));
  const stco = box("stco", u32(0), u32(1), u32(dataOffset));
  const stbl = box("stbl", stsd, stts, stsc, stsz, stco);
  const minf = box("minf", vmhd, dinf, stbl);
  const mdia = box("mdia", mdhd, hdlr, minf);
  const trak = box("trak", tkhd, mdia);
  const moov = box("moov", mvhd, trak);

  const out = new Uint8Array(ftyp.length + mdat.length + moov.length);
  out.set(ftyp, 0);
  out.set(mdat, ftyp.length);
  out.set(moov, ftyp.length + mdat.length);
  return out;
}
