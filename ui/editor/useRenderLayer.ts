// The render layer kept in step with the body. A long entry's layer is most of its mount: laid
// out whole, it cost more than the whole text field. So a mount highlights and shows only the
// lines of the layer's first screen, which paint exactly where they belong since nothing stands
// above them, and the rest follows in the task after the first painted frame, or at once when
// anything reads the layer before then (a scroll, the caret, a click, the editor's handle).
import { useEffect, useLayoutEffect, useState, type RefCallback, type RefObject } from "react";
import { RenderLayerCache } from "./renderLayerCache";
import {
  firstScreenLines,
  leadingLines,
  patchRenderLayer,
  recordShownBody,
  type LayerScreen,
  type LineRun,
} from "./renderLayerLines";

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
  // The body whose lines a mount left out.
  private rest: string | null = null;

  readonly attach = (element: HTMLDivElement | null): void => {
    this.element = element;
  };

  readonly renderRef: RefObject<HTMLDivElement>;

  // Keeps the highlighted pieces of the body and their lines, so a keystroke highlights and cuts
  // only the piece it changed.
  constructor(private readonly cache: RenderLayerCache) {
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

  /**
   * Shows `body`'s lines, only those of the first screen when the layer shows nothing yet: the
   * pieces after them are not even highlighted before the first frame. The field's scroll
   * position is read once the layer holds its new lines, so that one layout takes in both the
   * field's new text and the layer's: read before, it laid the field out alone, and the layer's
   * scroll laid the layer out again.
   */
  show(body: string, fieldScrollTop: () => number): void {
    const layer = this.element;
    if (!layer) return;
    const firstLines = this.shown.length === 0 ? firstScreenLines(body, screenOf(layer)) : null;
    let next: readonly LineRun[];
    if (firstLines === null) {
      next = this.cache.layerLines(body, LAST_LINE_HOLDER);
      this.rest = null;
    } else {
      next = leadingLines(this.cache.firstRuns(body, firstLines) ?? this.cache.layerLines(body, LAST_LINE_HOLDER), firstLines);
      this.rest = body;
    }
    patchRenderLayer(layer, this.shown, next);
    this.shown = next;
    if (this.rest === null) recordShownBody(layer, body);
    const scrollTop = fieldScrollTop();
    if (scrollTop > 0) this.showRest();
    layer.scrollTop = scrollTop;
  }

  showRest(): void {
    const layer = this.element;
    const body = this.rest;
    if (!layer || body === null) return;
    this.rest = null;
    const lines = this.cache.layerLines(body, LAST_LINE_HOLDER);
    patchRenderLayer(layer, this.shown, lines);
    this.shown = lines;
    recordShownBody(layer, body);
  }
}

export function useRenderLayer(body: string, fieldRef: RefObject<HTMLTextAreaElement>): RenderLayer {
  const [layer] = useState(() => new ShownLayer(new RenderLayerCache()));

  // Before anything is painted, so that the caret and every measurement meet the new text. The
  // layer's height changed with it; it follows the field's scroll.
  useLayoutEffect(() => {
    layer.show(body, () => fieldRef.current?.scrollTop ?? 0);
  }, [body, layer, fieldRef]);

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
