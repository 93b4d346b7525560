// One showing of the reflection's lines recorded per mount; a line that is highlighted or noted
// counts as resurfacing. Nothing is counted with engagement off or animations skipped.
import { useEffect, useRef } from "react";
import type { Note } from "../../journal/notes";
import type { Reflection } from "../../reflect/composeReflection";
import type { EngagementApi } from "../../reflect/useEngagement";

export interface ShownImpressions {
  engagement: EngagementApi;
  engagementOn: boolean;
  skipAnimations: boolean;
  reflection: Reflection;
  highlightedOf?: (line: string) => boolean;
  notesOf?: (line: string) => Note[];
}

export function useShownImpressions(options: ShownImpressions): void {
  const { engagement, engagementOn, skipAnimations, reflection, highlightedOf, notesOf } = options;
  const impressionsRecorded = useRef(false);

  useEffect(() => {
    if (impressionsRecorded.current || !engagementOn || skipAnimations) return;
    impressionsRecorded.current = true;
    const shown = [reflection.standout?.text, ...reflection.questions.map((line) => line.text)].filter(
      (text): text is string => text !== undefined,
    );
    engagement.recordShown(shown, (text) => highlightedOf?.(text) === true || (notesOf?.(text).length ?? 0) > 0);
  }, [engagement, engagementOn, skipAnimations, reflection, highlightedOf, notesOf]);
}
