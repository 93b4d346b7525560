import { textOffsetAtPoint } from "../journal/pageContext";

/** The part of the reading view's click placement that locating a click in the editor reads. */
export interface PlacementPoint {
  clientY: number;
  contentX: number;
  contentY: number;
  contentHeight: number;
}

const ZERO_WIDTH_SPACE = "\u200B";

const px = (value: string): number => {
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : 0;
};

const clamp = (value: number, low: number, high: number): number => Math.min(Math.max(value, low), high);

/**
 * Maps a click made in the reading view's text column onto an offset of the editor's text, by
 * scrolling the editor so that the clicked line keeps its height on screen and hit-testing the
 * render layer there. Null when the layer does not mirror the text or nothing lies at the point.
 */
export function textareaOffsetAtPoint(
  textarea: HTMLTextAreaElement,
  render: HTMLElement,
  placement: PlacementPoint,
): { offset: number; scrollTop: number } | null {
  let layerText = render.textContent ?? "";
  if (layerText.endsWith(ZERO_WIDTH_SPACE)) layerText = layerText.slice(0, -1);
  if (layerText.length !== textarea.value.length) return null;

  const style = getComputedStyle(textarea);
  const padTop = px(style.paddingTop);
  const padBottom = px(style.paddingBottom);
  const padLeft = px(style.paddingLeft);
  const contentHeight = Math.max(0, textarea.scrollHeight - padTop - padBottom);
  const scale = placement.contentHeight > 0 ? contentHeight / placement.contentHeight : 1;
  const targetY = padTop + placement.contentY * scale;

  const box = textarea.getBoundingClientRect();
  const maxScroll = Math.max(0, textarea.scrollHeight - textarea.clientHeight);
  textarea.scrollTop = clamp(targetY - (placement.clientY - box.top), 0, maxScroll);
  render.scrollTop = textarea.scrollTop;

  const x = clamp(box.left + padLeft + placement.contentX, box.left + 1, box.right - 1);
  const y = clamp(box.top + (targetY - textarea.scrollTop), box.top + 1, box.bottom - 1);

  const previousVisibility = textarea.style.visibility;
  const previousPointerEvents = render.style.pointerEvents;
  let offset: number | null;
  try {
    textarea.style.visibility = "hidden";
    render.style.pointerEvents = "auto";
    offset = textOffsetAtPoint(render, x, y);
  } finally {
    textarea.style.visibility = previousVisibility;
    render.style.pointerEvents = previousPointerEvents;
  }
  if (offset === null) return null;
  return { offset: clamp(offset, 0, textarea.value.length), scrollTop: textarea.scrollTop };
}
