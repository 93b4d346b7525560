// Whether the component is still on screen, for work that finishes after an await or a timer and
// must not set the state of a component that has gone.
import { useCallback, useEffect, useRef } from "react";

export function useMounted(): () => boolean {
  const mounted = useRef(true);
  useEffect(() => {
    // Again after the development remount of strict mode, which ran the cleanup in between.
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return useCallback(() => mounted.current, []);
}
