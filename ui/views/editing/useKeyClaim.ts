// A claim on window key presses while the calling component is mounted, through the interface's
// one key registry, at the level given (a view's, unless said). The claim of the latest render
// answers, so it reads what is shown now.
import { useEffect, useLayoutEffect, useRef } from "react";
import { claimKeys, type KeyClaim, type KeyLevel } from "../../host/windowKeys";

export function useKeyClaim(claim: KeyClaim, level: KeyLevel = "view"): void {
  const latest = useRef(claim);
  useLayoutEffect(() => {
    latest.current = claim;
  });
  useEffect(() => claimKeys((event) => latest.current(event), { level }), [level]);
}
