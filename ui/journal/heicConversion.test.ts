import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { createHeicConverter, HEIC_CONVERSION_FAILED, type HeicConverterParts } from "./heicConversion";
import { heifBitDepth } from "./heifBitDepth";

const fixture = (name: string) => new Uint8Array(readFileSync(join(__dirname, "../e2e/fixtures", name)));

describe("heifBitDepth", () => {
  it("reads 8 and 10 bits from real HEIC files and nothing from other bytes", () => {
    expect(heifBitDepth(fixture("photo.heic"))).toBe(8);
    expect(heifBitDepth(fixture("photo-10bit.heic"))).toBe(10);
    expect(heifBitDepth(new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 16]))).toBeNull();
    // A box whose size runs past the end of the file is not followed.
    expect(heifBitDepth(new Uint8Array([0, 0, 0x10, 0, 0x6d, 0x65, 0x74, 0x61, 0, 0, 0, 0]))).toBeNull();
  });
});

class FakeWorker extends EventTarget {
  terminated = false;
  terminate(): void {
    this.terminated = true;
  }
}

function parts(convert: HeicConverterParts["loadLibrary"] extends () => Promise<infer F> ? F : never) {
  const workers: FakeWorker[] = [];
  const installed: unknown[] = [];
  const built: HeicConverterParts = {
    loadLibrary: async () => convert,
    createWorker: async () => {
      const worker = new FakeWorker();
      workers.push(worker);
      return worker;
    },
    installWorker: (worker) => void installed.push(worker),
    timeoutMs: 50,
  };
  return { built, workers, installed };
}

const heic = () => new Blob([fixture("photo.heic")]);

describe("createHeicConverter", () => {
  it("converts with a fresh worker each time and terminates it after", async () => {
    const jpeg = new Blob(["jpeg"], { type: "image/jpeg" });
    const { built, workers, installed } = parts(async () => [jpeg, new Blob(["second"])]);
    const convert = createHeicConverter(built);
    expect(await convert(heic(), 0.9)).toBe(jpeg);
    expect(await convert(heic(), 0.9)).toBe(jpeg);
    expect(workers).toHaveLength(2);
    expect(workers.every((w) => w.terminated)).toBe(true);
    expect(installed).toEqual([workers[0], undefined, workers[1], undefined]);
  });

  it.each([
    ["a decoder that never answers", () => new Promise<Blob>(() => {}), "did not answer", false],
    ["a decoder error object", () => Promise.reject({ code: 2, message: "ERR_LIBHEIF format not supported" }), "ERR_LIBHEIF format not supported", false],
    ["a worker that fails", () => new Promise<Blob>(() => {}), "the converter stopped", true],
  ])("turns %s into a clear failure", async (_name, decode, reason, workerFails) => {
    const { built, workers } = parts(decode);
    const convert = createHeicConverter(built);
    const result = convert(heic(), 0.9);
    if (workerFails) {
      await new Promise((r) => setTimeout(r, 5));
      workers[0].dispatchEvent(new Event("error", { cancelable: true }));
    }
    await expect(result).rejects.toThrow(HEIC_CONVERSION_FAILED);
    await expect(result).rejects.toThrow(reason);
    expect(workers[0].terminated).toBe(true);
  });

  it("refuses a photo of more than 8 bits before decoding it", async () => {
    const { built, workers } = parts(async () => new Blob(["noise"]));
    const convert = createHeicConverter(built);
    await expect(convert(new Blob([fixture("photo-10bit.heic")]), 0.9)).rejects.toThrow("10-bit");
    expect(workers).toHaveLength(0);
  });

  it("runs one conversion at a time, also after a failure", async () => {
    let running = 0;
    let most = 0;
    let calls = 0;
    const { built } = parts(async () => {
      running += 1;
      most = Math.max(most, running);
      await new Promise((r) => setTimeout(r, 5));
      running -= 1;
      calls += 1;
      if (calls === 1) throw { message: "first fails" };
      return new Blob(["ok"]);
    });
    const convert = createHeicConverter(built);
    const results = await Promise.allSettled([convert(heic(), 0.9), convert(heic(), 0.9), convert(heic(), 0.9)]);
    expect(results.map((r) => r.status)).toEqual(["rejected", "fulfilled", "fulfilled"]);
    expect(most).toBe(1);
  });

  it("tries loading the library again after a failed load", async () => {
    let loads = 0;
    const { built } = parts(async () => new Blob(["ok"]));
    const convert = createHeicConverter({
      ...built,
      loadLibrary: async () => {
        loads += 1;
        if (loads === 1) throw new Error("offline");
        return async () => new Blob(["ok"]);
      },
    });
    await expect(convert(heic(), 0.9)).rejects.toThrow("could not be loaded");
    await expect(convert(heic(), 0.9)).resolves.toBeInstanceOf(Blob);
  });
});
