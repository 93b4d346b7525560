// Whether the view is being scrolled: set by every scroll and cleared a moment after the last, so
// the scroll gutter shows only while it is in use.
import { useEffect, useRef, useState } from "react";

const SCROLLING_CLASS_MS = 700;

export function useScrollingFlag(): { scrolling: boolean; onScroll: () => void } {
  const [scrolling, setScrolling] = useState(false);
  const scrollTimer = useRef<ReturnType<typeof setTimeout>>();

  useEffect(() => () => clearTimeout(scrollTimer.current), []);

  const onScroll = (): void => {
    setScrolling(true);
    clearTimeout(scrollTimer.current);
    scrollTimer.current = setTimeout(() => setScrolling(false), SCROLLING_CLASS_MS);
  };

  return { scrolling, onScroll };
}
