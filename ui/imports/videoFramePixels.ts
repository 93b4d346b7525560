// The pixels of a decoded video frame as RGBA, converted here rather than by the canvas.
//
// WebKitGTK 2.50 with its GStreamer player draws a video element (or a VideoFrame, or an image
// bitmap made from either) onto a 2D canvas as fully transparent pixels, whatever the codec or
// size, so a JPEG encoded from that canvas is blank. The frame's own planes, read with
// VideoFrame.copyTo, hold the right picture; the engine ignores a requested RGBA copy format and
// hands out the decoder's planes (I420 for the software H.264 and HEVC decoders).

// One frame's planes as VideoFrame.copyTo lays them out, and the part of them that is the picture.
export interface FramePlanes {
  format: string;
  data: Uint8Array;
  layout: ReadonlyArray<{ offset: number; stride: number }>;
  rect: { x: number; y: number; width: number; height: number };
  matrix?: string | null;
  fullRange?: boolean | null;
}

// Red from V, green from U and V, blue from U, per unit of the scaled chroma, for a luma weight
// pair (red, blue) of the colour matrix.
function chromaFactors(kr: number, kb: number) {
  const kg = 1 - kr - kb;
  return { rv: 2 * (1 - kr), gu: (2 * kb * (1 - kb)) / kg, gv: (2 * kr * (1 - kr)) / kg, bu: 2 * (1 - kb) };
}

// Phone and camera recordings in high definition are BT.709; standard-definition ones are BT.601.
function factorsOf(matrix: string | null | undefined, height: number) {
  const bt709 = matrix === "bt709" || (!matrix && height >= 720);
  return bt709 ? chromaFactors(0.2126, 0.0722) : chromaFactors(0.299, 0.114);
}

const clampByte = (value: number) => (value < 0 ? 0 : value > 255 ? 255 : Math.round(value));

function yuvToRgba(planes: FramePlanes, semiPlanar: boolean): Uint8ClampedArray<ArrayBuffer> {
  const { data, layout, rect } = planes;
  const { rv, gu, gv, bu } = factorsOf(planes.matrix, rect.height);
  const lumaScale = planes.fullRange ? 1 : 255 / 219;
  const chromaScale = planes.fullRange ? 1 : 255 / 224;
  const lumaBase = planes.fullRange ? 0 : 16;
  const [luma, first, second] = layout;
  const out = new Uint8ClampedArray(rect.width * rect.height * 4);
  for (let row = 0; row < rect.height; row++) {
    const y = rect.y + row;
    const lumaRow = luma.offset + y * luma.stride;
    const chromaRow = first.offset + (y >> 1) * first.stride;
    const secondRow = semiPlanar ? 0 : second.offset + (y >> 1) * second.stride;
    for (let column = 0; column < rect.width; column++) {
      const x = rect.x + column;
      const u = semiPlanar ? data[chromaRow + (x >> 1) * 2] : data[chromaRow + (x >> 1)];
      const v = semiPlanar ? data[chromaRow + (x >> 1) * 2 + 1] : data[secondRow + (x >> 1)];
      const l = (data[lumaRow + x] - lumaBase) * lumaScale;
      const cb = (u - 128) * chromaScale;
      const cr = (v - 128) * chromaScale;
      const at = (row * rect.width + column) * 4;
      out[at] = clampByte(l + rv * cr);
      out[at + 1] = clampByte(l - gu * cb - gv * cr);
      out[at + 2] = clampByte(l + bu * cb);
      out[at + 3] = 255;
    }
  }
  return out;
}

function packedToRgba(planes: FramePlanes, blueFirst: boolean): Uint8ClampedArray<ArrayBuffer> {
  const { data, layout, rect } = planes;
  const out = new Uint8ClampedArray(rect.width * rect.height * 4);
  for (let row = 0; row < rect.height; row++) {
    const from = layout[0].offset + (rect.y + row) * layout[0].stride + rect.x * 4;
    for (let column = 0; column < rect.width; column++) {
      const source = from + column * 4;
      const at = (row * rect.width + column) * 4;
      out[at] = data[source + (blueFirst ? 2 : 0)];
      out[at + 1] = data[source + 1];
      out[at + 2] = data[source + (blueFirst ? 0 : 2)];
      out[at + 3] = 255;
    }
  }
  return out;
}

// The picture of the planes as RGBA rows of the visible width, or null for a pixel format this
// does not read.
export function planesToRgba(planes: FramePlanes): Uint8ClampedArray<ArrayBuffer> | null {
  switch (planes.format) {
    case "I420":
      return yuvToRgba(planes, false);
    case "NV12":
      return yuvToRgba(planes, true);
    case "RGBA":
    case "RGBX":
      return packedToRgba(planes, false);
    case "BGRA":
    case "BGRX":
      return packedToRgba(planes, true);
    default:
      return null;
  }
}

// The picture the video element shows now, read from its decoded frame; null where the engine
// has no VideoFrame, the frame cannot be read, or its pixel format is not one of the above.
export async function videoPixels(video: HTMLVideoElement): Promise<ImageData | null> {
  if (typeof VideoFrame === "undefined") return null;
  const frame = new VideoFrame(video);
  try {
    if (!frame.format || !frame.visibleRect) return null;
    const data = new Uint8Array(frame.allocationSize());
    const layout = await frame.copyTo(data);
    // The copy starts at the visible part's corner.
    const { width, height } = frame.visibleRect;
    const rgba = planesToRgba({
      format: frame.format,
      data,
      layout,
      rect: { x: 0, y: 0, width, height },
      matrix: frame.colorSpace.matrix,
      fullRange: frame.colorSpace.fullRange,
    });
    return rgba && new ImageData(rgba, width, height);
  } finally {
    frame.close();
  }
}
