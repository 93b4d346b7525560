// A frame of the film painted straight onto the player's elements: the field's text and caret,
// the measuring copy of the text, and the track's fill and value. Playback paints this way on
// every animation frame without going through React, which re-rendered the whole view each time.
import { scrollCaretIntoBand } from "../../editor/caretGeometry";
import { editorCaretCoords } from "../../editor/layerCaretCoords";
import { positionMs, type ReplayTimeline } from "../../replay/replayModel";
import { patchMeasureLayer } from "./measureLayer";
import { REPLAY_CARET_MARGIN_PX, type ReplayFrame } from "./replayPlayer";

export interface ReplaySurface {
  text: HTMLTextAreaElement | null;
  layer: HTMLElement | null;
  track: HTMLElement | null;
  fill: HTMLElement | null;
}

/** How far into the timeline a time is, as a CSS percentage. */
export function timelineFraction(timeline: ReplayTimeline, ms: number): string {
  return `${timeline.totalMs > 0 ? (ms / timeline.totalMs) * 100 : 0}%`;
}

/**
 * Shows `frame` on the surface, given the block texts the measuring layer holds; gives the ones
 * it holds afterwards. The caret stands where the writer's was and is kept clear of the bottom
 * edge, read once the text is in place: that read lays the page out, which the frame needs anyway.
 */
export function paintReplayFrame(
  surface: ReplaySurface,
  layerBlocks: readonly string[],
  timeline: ReplayTimeline,
  frame: ReplayFrame,
): readonly string[] {
  const { text: field, layer, track, fill } = surface;
  let blocks = layerBlocks;
  if (field) {
    const { text, caret } = frame.state;
    // The layer first: it reads the field's width, which after a new text would lay the text out
    // a first time only for that.
    if (layer) blocks = patchMeasureLayer(layer, field, blocks, text);
    // Set on the field itself: as a controlled value React would also write the whole text into
    // the field's default value.
    if (field.value !== text) field.value = text;
    field.setSelectionRange(caret, caret);
    scrollCaretIntoBand(field, editorCaretCoords(field, layer, field.selectionStart), null, REPLAY_CARET_MARGIN_PX);
  }
  const atMs = positionMs(timeline, frame.position);
  const valueNow = String(Math.round(atMs));
  if (track && track.getAttribute("aria-valuenow") !== valueNow) track.setAttribute("aria-valuenow", valueNow);
  const width = timelineFraction(timeline, atMs);
  if (fill && fill.style.width !== width) fill.style.width = width;
  return blocks;
}
