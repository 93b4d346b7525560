// The render layer kept in step with the body. A long entry's layer is most of its mount: laid
// out whole, it cost more than the whole text field. So a mount shows only the lines of the
// layer's first screen, which paint exactly where they belong since nothing stands above them,
// and the rest follows in the task after the first painted frame, or at once when anything reads
// the layer before then (a scroll, the caret, a click, the editor's handle).
import { useEffect, useLayoutEffect, useMemo, useState, type RefCallback, type RefObject } from "react";
import { RenderLayerCache } from "./renderLayerCache";
import { firstScreenRuns, patchRenderLayer, recordShownBody, type LayerScreen, type LineRun } from "./renderLayerLines";

// Stands on the last line so that a body ending with a line break still shows that empty line.
const LAST_LINE_HOLDER = "\u200B";

export interface RenderLayer {
  /** The `ref` of the layer element itself. */
  attachLayer: RefCallback<HTMLDivElement>;
  /** The layer as everything else reads it: all its lines are shown before it is handed out. */
  renderRef: RefObject<HTMLDivElement>;
}

// Rows are counted at a third of the font's size per character, narrower than any glyph of the
// editor's face: a line is never taken for more rows than it fills.
function screenOf(layer: HTMLElement): LayerScreen {
  const style = getComputedStyle(layer);
  return {
    rows: Math.ceil(layer.clientHeight / parseFloat(style.lineHeight)),
    columns: Math.floor(layer.clientWidth / (parseFloat(style.fontSize) / 3)),
  };
}

class ShownLayer {
  private element: HTMLDivElement | null = null;
  private shown: readonly LineRun[] = [];
  // The lines a mount left out, and the body they complete.
  private rest: { lines: readonly LineRun[]; body: string } | null = null;

  readonly attach = (element: HTMLDivElement | null): void => {
    this.element = element;
  };

  readonly renderRef: RefObject<HTMLDivElement>;

  constructor() {
    const complete = (): HTMLDivElement | null => {
      this.showRest();
      return this.element;
    };
    this.renderRef = {
      get current() {
        return complete();
      },
    };
  }

  /** Shows `lines`, only those of the first screen when the layer shows nothing yet. */
  show(lines: readonly LineRun[], body: string, scrollTop: number): void {
    const layer = this.element;
    if (!layer) return;
    const next = this.shown.length === 0 ? firstScreenRuns(lines, body, screenOf(layer)) : lines;
    this.rest = next === lines ? null : { lines, body };
    patchRenderLayer(layer, this.shown, next);
    this.shown = next;
    if (next === lines) recordShownBody(layer, body);
    if (scrollTop > 0) this.showRest();
    layer.scrollTop = scrollTop;
  }

  showRest(): void {
    const layer = this.element;
    const rest = this.rest;
    if (!layer || !rest) return;
    this.rest = null;
    patchRenderLayer(layer, this.shown, rest.lines);
    this.shown = rest.lines;
    recordShownBody(layer, rest.body);
  }
}

export function useRenderLayer(body: string, fieldRef: RefObject<HTMLTextAreaElement>): RenderLayer {
  // Keeps the highlighted pieces of the body and their lines, so a keystroke highlights and cuts
  // only the piece it changed.
  const [cache] = useState(() => new RenderLayerCache());
  const lines = useMemo(() => cache.layerLines(body, LAST_LINE_HOLDER), [body, cache]);
  const [layer] = useState(() => new ShownLayer());

  // Before anything is painted, so that the caret and every measurement meet the new text. The
  // layer's height changed with it; it follows the field's scroll.
  useLayoutEffect(() => {
    layer.show(lines, body, fieldRef.current?.scrollTop ?? 0);
  }, [lines, body, layer, fieldRef]);

  useEffect(() => {
    let task = 0;
    const frame = requestAnimationFrame(() => {
      task = window.setTimeout(() => layer.showRest(), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(task);
    };
  }, [layer]);

  return { attachLayer: layer.attach, renderRef: layer.renderRef };
}
