// A component's claim on window key presses while it is mounted, through the interface's one window
// listener. The claim of the latest render answers, so it reads what is shown now.
import { useEffect } from "react";
import { claimKeys, type KeyClaim } from "../host/windowKeys";
import { useLatest } from "./useLatest";

export function useKeyClaim(claim: KeyClaim): void {
  const latest = useLatest(claim);
  useEffect(() => claimKeys((event) => latest()(event)), [latest]);
}
