// The root's one transient message. A new notice replaces the shown one at once and keeps its own
// full time; in its last 250 ms it is marked as leaving, so the stylesheet can fade it out.
import { useCallback, useEffect, useRef, useState } from "react";

export const NOTICE_MS = 3500;
export const NOTICE_LEAVING_MS = 250;

export interface Notice {
  text: string;
  nonce: number;
  leaving: boolean;
}

export function useNotice(): { notice: Notice | null; showNotice: (text: string, durationMs?: number) => void } {
  const [notice, setNotice] = useState<Notice | null>(null);
  const timers = useRef<number[]>([]);
  const lastNonce = useRef(0);

  const clearTimers = () => {
    timers.current.forEach((timer) => window.clearTimeout(timer));
    timers.current = [];
  };

  const showNotice = useCallback((text: string, durationMs: number = NOTICE_MS) => {
    clearTimers();
    // Two notices in one millisecond still need their own identities.
    const nonce = Math.max(Date.now(), lastNonce.current + 1);
    lastNonce.current = nonce;
    setNotice({ text, nonce, leaving: false });
    timers.current = [
      window.setTimeout(
        () => setNotice((shown) => (shown?.nonce === nonce ? { ...shown, leaving: true } : shown)),
        Math.max(0, durationMs - NOTICE_LEAVING_MS),
      ),
      window.setTimeout(() => setNotice((shown) => (shown?.nonce === nonce ? null : shown)), durationMs),
    ];
  }, []);

  useEffect(() => clearTimers, []);

  return { notice, showNotice };
}
