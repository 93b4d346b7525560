import { describe, expect, it } from "vitest";
import { planesToRgba, type FramePlanes } from "./videoFramePixels";

// A 4x2 frame: its left half one colour, its right half another, with padded rows so that a
// stride or plane offset read wrongly shows.
function planar(left: [number, number, number], right: [number, number, number], semiPlanar: boolean) {
  const [ly, lu, lv] = left;
  const [ry, ru, rv] = right;
  const lumaRow = [ly, ly, ry, ry, 0, 0];
  const luma = [...lumaRow, ...lumaRow];
  if (semiPlanar) {
    return { data: [...luma, lu, lv, ru, rv, 0, 0], layout: [{ offset: 0, stride: 6 }, { offset: 12, stride: 6 }] };
  }
  return {
    data: [...luma, lu, ru, 0, lv, rv, 0],
    layout: [{ offset: 0, stride: 6 }, { offset: 12, stride: 3 }, { offset: 15, stride: 3 }],
  };
}

const pixelsOf = (rgba: Uint8ClampedArray) => Array.from({ length: rgba.length / 4 }, (_, i) => Array.from(rgba.slice(i * 4, i * 4 + 4)));

describe("planesToRgba", () => {
  const red = [255, 0, 0, 255];
  const white = [255, 255, 255, 255];
  it.each([
    ["I420, BT.709 studio range", "I420", "bt709", false, [63, 102, 240], [235, 128, 128]],
    ["NV12, BT.709 studio range", "NV12", "bt709", false, [63, 102, 240], [235, 128, 128]],
    ["I420, BT.601 studio range", "I420", "smpte170m", false, [81, 90, 240], [235, 128, 128]],
    ["I420, BT.709 full range", "I420", "bt709", true, [54, 99, 255], [255, 128, 128]],
  ] as const)("%s gives the colours of each half", (_name, format, matrix, fullRange, left, right) => {
    const { data, layout } = planar([...left], [...right], format === "NV12");
    const rgba = planesToRgba({
      format,
      data: new Uint8Array(data),
      layout,
      rect: { x: 0, y: 0, width: 4, height: 2 },
      matrix,
      fullRange,
    });
    const pixels = pixelsOf(rgba!);
    for (const [i, pixel] of pixels.entries()) {
      const expected = i % 4 < 2 ? red : white;
      pixel.forEach((channel, c) => expect(Math.abs(channel - expected[c])).toBeLessThanOrEqual(3));
    }
  });

  it("reads packed RGB rows in either channel order and makes them opaque", () => {
    const row = [10, 20, 30, 0, 40, 50, 60, 0];
    const planes = (format: string): FramePlanes => ({
      format,
      data: new Uint8Array([...row, 9, 9, 9, 9, ...row, 9, 9, 9, 9]),
      layout: [{ offset: 0, stride: 12 }],
      rect: { x: 0, y: 0, width: 2, height: 2 },
    });
    expect(pixelsOf(planesToRgba(planes("RGBX"))!)).toEqual([[10, 20, 30, 255], [40, 50, 60, 255], [10, 20, 30, 255], [40, 50, 60, 255]]);
    expect(pixelsOf(planesToRgba(planes("BGRA"))!)).toEqual([[30, 20, 10, 255], [60, 50, 40, 255], [30, 20, 10, 255], [60, 50, 40, 255]]);
  });

  it("reads no pixel format it does not know", () => {
    expect(planesToRgba({ format: "I444", data: new Uint8Array(48), layout: [], rect: { x: 0, y: 0, width: 4, height: 4 } })).toBeNull();
  });
});
