// The memory benchmark's second floor: the least page React 18 can be, one component rendered by
// the same react-dom, built with the interface's own Vite settings (`vite build --mode
// bench-floor`) and served by the bare window.
import { createRoot } from "react-dom/client";

function BareLine() {
  return <p>A bare window.</p>;
}

createRoot(document.getElementById("root")!).render(<BareLine />);
