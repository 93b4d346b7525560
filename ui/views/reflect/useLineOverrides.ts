// What the view shows for a line in place of what the App last told it, from the moment the user
// acts until the App answers: null puts the App's value back.
import { useCallback, useState } from "react";

export function useLineOverrides<V>(): [ReadonlyMap<string, V>, (line: string, value: V | null) => void] {
  const [overrides, setOverrides] = useState<ReadonlyMap<string, V>>(() => new Map());
  const setOverride = useCallback(
    (line: string, value: V | null): void =>
      setOverrides((map) => {
        const next = new Map(map);
        if (value === null) next.delete(line);
        else next.set(line, value);
        return next;
      }),
    [],
  );
  return [overrides, setOverride];
}
