// A line's highlight as the view shows it: toggled at once on a press, then set to what the App
// answers (its own value again when the App could not change the entry).
import type { ReflectionScriptItem } from "./reflectionScript";
import { useLineOverrides } from "./useLineOverrides";

export interface LineHighlights {
  highlightedNow: (line: string) => boolean;
  toggleHighlight: (item: ReflectionScriptItem) => Promise<void>;
}

export function useLineHighlights(
  highlightedOf: ((line: string) => boolean) | undefined,
  onToggleHighlight: ((date: string, line: string) => Promise<boolean | null>) | undefined,
): LineHighlights {
  const [overrides, setOverride] = useLineOverrides<boolean>();

  const highlightedNow = (text: string): boolean => overrides.get(text) ?? highlightedOf?.(text) ?? false;

  const toggleHighlight = async (item: ReflectionScriptItem): Promise<void> => {
    if (!onToggleHighlight) return;
    setOverride(item.text, !highlightedNow(item.text));
    const answer = await onToggleHighlight(item.sourceDate ?? "", item.text);
    setOverride(item.text, answer);
  };

  return { highlightedNow, toggleHighlight };
}
