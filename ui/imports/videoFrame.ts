// The first frame of a video as a JPEG still, decoded by the web engine's own video element.
//
// The engine hands the element's blob address to GStreamer (decodebin3 picks avdec_h264 and
// avdec_h265 of gstreamer1.0-libav; the install brings them).
import { videoPixels } from "./videoFramePixels";

const LOAD_LIMIT_MS = 10_000;
const SEEK_LIMIT_MS = 5_000;
const FRAME_JPEG_QUALITY = 0.85;

// WebKitGTK 2.50 on GStreamer 1.22: with preload "auto" the player buffers the whole download
// through queue2 into a temporary file (2 MiB level), and after the source's range jumps (type
// finding probes the end and the middle, the demuxer fetches an index stored after the samples)
// that file holds bytes at the wrong offsets: a movie larger than 2 MiB reaches the demuxer or the
// decoder damaged ("Could not determine type of stream", "Failed to send data for decoding").
// "metadata" reads straight from the source, which answers every range correctly, and still
// loads the first frame.
const ENGINE_SAFE_PRELOAD = "metadata";

function waitFor(video: HTMLVideoElement, event: string, limitMs: number): Promise<boolean> {
  return new Promise((resolve) => {
    const done = (ok: boolean) => {
      clearTimeout(timer);
      video.removeEventListener(event, onEvent);
      video.removeEventListener("error", onError);
      resolve(ok);
    };
    const onEvent = () => done(true);
    const onError = () => done(false);
    const timer = setTimeout(() => done(false), limitMs);
    video.addEventListener(event, onEvent);
    video.addEventListener("error", onError);
  });
}

// The frame's own pixels where the engine gives them (see videoFramePixels), scaled to the
// video's intrinsic size when its visible part differs; otherwise the canvas draws the element.
async function drawCurrentFrame(video: HTMLVideoElement, context: CanvasRenderingContext2D, width: number, height: number) {
  const pixels = await videoPixels(video);
  if (!pixels) {
    context.drawImage(video, 0, 0, width, height);
  } else if (pixels.width === width && pixels.height === height) {
    context.putImageData(pixels, 0, 0);
  } else {
    context.drawImage(await createImageBitmap(pixels), 0, 0, width, height);
  }
}

export async function videoFirstFrame(bytes: Uint8Array, mimeType: string): Promise<Blob | null> {
  let address: string | null = null;
  const video = document.createElement("video");
  try {
    address = URL.createObjectURL(new Blob([bytes.slice()], { type: mimeType }));
    video.muted = true;
    video.playsInline = true;
    video.preload = ENGINE_SAFE_PRELOAD;
    video.crossOrigin = "anonymous";
    const loaded = waitFor(video, "loadeddata", LOAD_LIMIT_MS);
    video.src = address;
    if (!(await loaded)) return null;
    if (video.duration > 0) {
      const seeked = waitFor(video, "seeked", SEEK_LIMIT_MS);
      video.currentTime = Math.min(0.1, video.duration / 2);
      if (!(await seeked)) return null;
    }
    const { videoWidth: width, videoHeight: height } = video;
    if (width === 0 || height === 0) return null;
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    if (!context) return null;
    await drawCurrentFrame(video, context, width, height);
    return await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", FRAME_JPEG_QUALITY));
  } catch {
    return null;
  } finally {
    video.removeAttribute("src");
    video.load();
    if (address) URL.revokeObjectURL(address);
  }
}
