// A view's claim on window key presses while it is mounted, through the interface's one window
// listener. The claim of the latest render answers, so it reads what is shown now.
import { useEffect, useLayoutEffect, useRef } from "react";
import { claimKeys, type KeyClaim } from "../../host/windowKeys";

export function useKeyClaim(claim: KeyClaim): void {
  const latest = useRef(claim);
  useLayoutEffect(() => {
    latest.current = claim;
  });
  useEffect(() => claimKeys((event) => latest.current(event)), []);
}
