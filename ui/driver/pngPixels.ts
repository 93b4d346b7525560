// The pixels of a PNG screenshot (8-bit RGB or RGBA, not interlaced, as WebDriver hands them), for
// tests that compare two renderings of one page.
import { inflateSync } from "node:zlib";

export interface Pixels {
  width: number;
  height: number;
  channels: 3 | 4;
  data: Uint8Array;
}

export function decodePng(base64: string): Pixels {
  const png = Buffer.from(base64, "base64");
  let width = 0;
  let height = 0;
  let channels: 3 | 4 = 4;
  const compressed: Buffer[] = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    const type = png.toString("ascii", at + 4, at + 8);
    const chunk = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      if (chunk[8] !== 8 || (chunk[9] !== 2 && chunk[9] !== 6) || chunk[12] !== 0) throw new Error("not an 8-bit RGB(A) PNG without interlacing");
      channels = chunk[9] === 6 ? 4 : 3;
    }
    if (type === "IDAT") compressed.push(chunk);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(compressed));
  const stride = width * channels;
  const data = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? data[y * stride + x - channels] : 0;
      const up = y > 0 ? data[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? data[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      data[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + predicted) & 255;
    }
  }
  return { width, height, channels, data };
}

/** The largest difference of one colour channel between the two images, and how many pixels differ at all. */
export function pixelDifference(a: Pixels, b: Pixels): { largest: number; differing: number } {
  if (a.width !== b.width || a.height !== b.height) throw new Error("the images differ in size");
  let largest = 0;
  let differing = 0;
  for (let pixel = 0; pixel < a.width * a.height; pixel++) {
    let most = 0;
    for (let channel = 0; channel < 3; channel++) {
      most = Math.max(most, Math.abs(a.data[pixel * a.channels + channel] - b.data[pixel * b.channels + channel]));
    }
    if (most > 0) differing++;
    largest = Math.max(largest, most);
  }
  return { largest, differing };
}
