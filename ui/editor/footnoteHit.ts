// Which note reference or definition line of the render layer lies under a viewport point.

export interface FootnoteHit {
  id: string;
  kind: "marker" | "def";
  rect: DOMRect;
}

export function footnoteHitAt(render: Element, x: number, y: number): FootnoteHit | null {
  for (const element of render.querySelectorAll(".md-fn-marker, .md-fn-defline")) {
    for (const rect of element.getClientRects()) {
      if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom) {
        return {
          id: element.getAttribute("data-note-id") ?? "",
          kind: element.classList.contains("md-fn-marker") ? "marker" : "def",
          rect,
        };
      }
    }
  }
  return null;
}
