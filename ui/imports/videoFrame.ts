// The first frame of a video as a JPEG still, decoded by the web engine's own video element.
//
// The engine hands the element's blob address to GStreamer (decodebin3 picks avdec_h264 and
// avdec_h265 of gstreamer1.0-libav; the install brings them). Its media source reads the blob by
// range requests, and after a seek (type finding probes the file's end and middle, the demuxer
// goes to an index stored after the samples) data of the abandoned read can arrive in place of
// the requested range: a movie larger than the first read then reaches the demuxer or the decoder
// damaged ("atom has bogus size", "Failed to send data for decoding"), and gives no frame.
const LOAD_LIMIT_MS = 10_000;
const SEEK_LIMIT_MS = 5_000;
const FRAME_JPEG_QUALITY = 0.85;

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

export async function videoFirstFrame(bytes: Uint8Array, mimeType: string): Promise<Blob | null> {
  let address: string | null = null;
  const video = document.createElement("video");
  try {
    address = URL.createObjectURL(new Blob([bytes.slice()], { type: mimeType }));
    video.muted = true;
    video.playsInline = true;
    video.preload = "auto";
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
    context.drawImage(video, 0, 0, width, height);
    return await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", FRAME_JPEG_QUALITY));
  } catch {
    return null;
  } finally {
    video.removeAttribute("src");
    video.load();
    if (address) URL.revokeObjectURL(address);
  }
}
