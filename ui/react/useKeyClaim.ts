// A claim on window key presses while the calling component is mounted, through the interface's
// one key registry, at the level given (a view's, unless said). The claim of the latest render
// answers, so it reads what is shown now.
import { useEffect } from "react";
import { claimKeys, type KeyClaim, type KeyLevel } from "../host/windowKeys";
import { useLatest } from "./useLatest";

export function useKeyClaim(claim: KeyClaim, level: KeyLevel = "view"): void {
  const latest = useLatest(claim);
  useEffect(() => claimKeys((event) => latest()(event), { level }), [latest, level]);
}
