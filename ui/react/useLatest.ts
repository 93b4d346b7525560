// The value of the latest render, read through a function that stays the same, for listeners and
// slow operations installed once that must act on what is shown now.
import { useCallback, useLayoutEffect, useRef } from "react";

export function useLatest<T>(value: T): () => T {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return useCallback(() => ref.current, []);
}
