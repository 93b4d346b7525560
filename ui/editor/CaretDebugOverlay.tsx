import { useEffect, useState, type CSSProperties } from "react";
import { caretTop } from "./caretGeometry";

const CARET_DEBUG_KEY = "nimbrel:caret-debug";

// A diagnostic panel, so its look lives here rather than in the stylesheet.
const PANEL_STYLE: CSSProperties = {
  position: "fixed",
  left: 8,
  bottom: 8,
  zIndex: 9999,
  margin: 0,
  padding: "6px 8px",
  font: "11px/1.4 ui-monospace, monospace",
  color: "#fff",
  background: "rgba(0,0,0,0.8)",
  borderRadius: 6,
  whiteSpace: "pre",
  pointerEvents: "none",
  maxWidth: "60vw",
};

function debugSwitchOn(): boolean {
  try {
    return localStorage.getItem(CARET_DEBUG_KEY) === "1";
  } catch {
    return false;
  }
}

function describeWriteSurface(input: HTMLTextAreaElement, render: HTMLElement): string {
  const position = input.selectionStart;
  const top = caretTop(input, position);
  return [
    `pos ${position}/${input.value.length}  lh ${getComputedStyle(input).lineHeight}`,
    `caretY ${Math.round(top)}  taScroll ${Math.round(input.scrollTop)}  clientH ${input.clientHeight}`,
    `caretVpY ${Math.round(top - input.scrollTop)}  (0..${input.clientHeight} = on screen)`,
    `render-desync ${Math.round(render.scrollTop - input.scrollTop)}px  widthEqual ${
      input.clientWidth === render.clientWidth
    } (${input.clientWidth}/${render.clientWidth})`,
    `dpr ${window.devicePixelRatio}`,
  ].join("\n");
}

// Shows the caret measurements of the write surface live, for chasing misplaced carets. The
// switch is read once: setting it takes effect the next time the App root mounts.
export function CaretDebugOverlay() {
  const [enabled] = useState(debugSwitchOn);
  const [text, setText] = useState("(focus the write surface)");

  useEffect(() => {
    if (!enabled) return;
    let frame = 0;
    const tick = () => {
      const input = document.querySelector<HTMLTextAreaElement>(".write-area__input");
      const render = document.querySelector<HTMLElement>(".write-area__render");
      if (input && render) setText(describeWriteSurface(input, render));
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [enabled]);

  if (!enabled) return null;
  return <pre style={PANEL_STYLE}>{text}</pre>;
}
