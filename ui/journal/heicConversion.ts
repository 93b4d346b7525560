// Converts HEIC/HEIF images to JPEG with heic2any, under the page's content-security policy.
//
// heic2any decodes in a worker that needs eval. It starts that worker from a blob: address when it
// is imported, which the page's policy refuses; a worker loaded from its own asset address gets the
// policy of its own response instead (the host serves the copied worker code with one that allows
// eval and nothing else). So the library is imported with its blob: worker kept inert, and each
// conversion gets a fresh worker from the asset address in the library's global worker slot: one
// worker breaks down after a few conversions. heic2any never listens for its worker's errors and
// would wait for ever, hence the error listener and the timeout.
import { errorText } from "../host/errorText";
import { heifBitDepth } from "./heifBitDepth";

export const HEIC_CONVERSION_FAILED = "This HEIC photo could not be converted";

const CONVERSION_TIMEOUT_MS = 60_000;

type Heic2any = (options: { blob: Blob; toType?: string; quality?: number }) => Promise<Blob | Blob[]>;

interface WorkerLike {
  addEventListener(type: "error" | "messageerror", listener: (event: Event) => void): void;
  terminate(): void;
}

export interface HeicConverterParts {
  loadLibrary: () => Promise<Heic2any>;
  createWorker: () => Promise<WorkerLike>;
  installWorker: (worker: WorkerLike | undefined) => void;
  timeoutMs: number;
}

declare global {
  interface Window {
    __heic2any__worker?: unknown;
  }
}

/** A worker that does nothing: stands in for the blob: worker heic2any starts at import. */
class InertWorker extends EventTarget {
  onmessage: unknown = null;
  onerror: unknown = null;
  postMessage(): void {}
  terminate(): void {}
}

async function importHeic2any(): Promise<Heic2any> {
  const RealWorker = window.Worker;
  const guarded = function (this: unknown, url: string | URL, options?: WorkerOptions) {
    if (String(url).startsWith("blob:")) return new InertWorker();
    return new RealWorker(url, options);
  } as unknown as typeof Worker;
  window.Worker = guarded;
  try {
    const module = await import("heic2any");
    return module.default as Heic2any;
  } finally {
    if (window.Worker === guarded) window.Worker = RealWorker;
  }
}

async function createAssetWorker(): Promise<WorkerLike> {
  const { default: url } = await import("virtual:heic2any-worker");
  return new Worker(url);
}

const browserParts: HeicConverterParts = {
  loadLibrary: importHeic2any,
  createWorker: createAssetWorker,
  installWorker: (worker) => {
    window.__heic2any__worker = worker;
  },
  timeoutMs: CONVERSION_TIMEOUT_MS,
};

function failure(reason: string, cause?: unknown): Error {
  return new Error(`${HEIC_CONVERSION_FAILED} (${reason}).`, { cause });
}

function decoderMessage(error: unknown): string {
  // The decoder may reject with a plain object that carries a message.
  if (error && typeof error === "object" && !(error instanceof Error) && "message" in error) return String(error.message);
  return errorText(error);
}

/**
 * Makes a converter from its parts. Conversions run one at a time: heic2any has one global worker
 * slot, and a conversion that started while another was running would post to the other's worker.
 */
export function createHeicConverter(parts: HeicConverterParts) {
  let library: Promise<Heic2any> | null = null;
  let queue: Promise<unknown> = Promise.resolve();

  const loadOnce = (): Promise<Heic2any> => {
    library ??= parts.loadLibrary().catch((error: unknown) => {
      library = null;
      throw failure("the converter could not be loaded", error);
    });
    return library;
  };

  const convertOne = async (blob: Blob, quality: number): Promise<Blob> => {
    const depth = heifBitDepth(new Uint8Array(await blob.arrayBuffer()));
    if (depth !== null && depth > 8) throw failure(`it has ${depth}-bit colour, only 8-bit photos can be converted`);
    const convert = await loadOnce();
    const worker = await parts.createWorker();
    parts.installWorker(worker);
    let timer: ReturnType<typeof setTimeout> | undefined;
    try {
      const result = await new Promise<Blob | Blob[]>((resolve, reject) => {
        timer = setTimeout(() => reject(failure("the converter did not answer")), parts.timeoutMs);
        const stopped = (event: Event) => {
          event.preventDefault();
          const message = (event as Partial<ErrorEvent>).message;
          const detail = typeof message === "string" && message !== "" ? `: ${message}` : "";
          reject(failure(`the converter stopped${detail}`, event));
        };
        worker.addEventListener("error", stopped);
        worker.addEventListener("messageerror", stopped);
        convert({ blob, toType: "image/jpeg", quality }).then(resolve, (error: unknown) =>
          reject(failure(decoderMessage(error), error)),
        );
      });
      const jpeg = Array.isArray(result) ? result[0] : result;
      if (!(jpeg instanceof Blob)) throw failure("the converter returned no image");
      return jpeg;
    } finally {
      clearTimeout(timer);
      worker.terminate();
      parts.installWorker(undefined);
    }
  };

  return (blob: Blob, quality: number): Promise<Blob> => {
    const run = queue.then(() => convertOne(blob, quality));
    queue = run.catch(() => undefined);
    return run;
  };
}

/** Converts one HEIC/HEIF image to a JPEG image of the given quality (0 to 1). */
export const heicToJpeg = createHeicConverter(browserParts);
