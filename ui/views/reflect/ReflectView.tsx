import { useState } from "react";
import { useStorage } from "../../context/StorageContext";
import { foldedText } from "../../journal/foldMap";
import type { EntryMeta } from "../../journal/journalIndex";
import type { Note } from "../../journal/notes";
import type { Reflection } from "../../reflect/composeReflection";
import { isReflectEngagementOn } from "../../reflect/engagementPreference";
import { useEngagement } from "../../reflect/useEngagement";
import type { TypingScript } from "../../replay/typingScript";
import { AmbientCanvas } from "./AmbientCanvas";
import { EngageControls } from "./EngageControls";
import { LineNotes } from "./LineNotes";
import { pose, questionPose } from "./linePoses";
import { QuestionLine, StandoutLine } from "./ReflectionLines";
import { buildReflectionScript, type ReflectionScriptItem } from "./reflectionScript";
import { useLineHighlights } from "./useLineHighlights";
import { useLineNotes, type LineNotesAnswer } from "./useLineNotes";
import { useLineOpening } from "./useLineOpening";
import { useRevealedLines } from "./useRevealedLines";
import { useScrollingFlag } from "./useScrollingFlag";
import { useShownImpressions } from "./useShownImpressions";
import { useWatchableDates } from "./useWatchableDates";
import { WatchChoiceSheet } from "./WatchChoiceSheet";

export type { LineNotesAnswer } from "./useLineNotes";

export interface ReflectViewProps {
  reflection: Reflection;
  onReadEntry: (meta: EntryMeta, line: string) => void;
  findEntry: (date: string) => EntryMeta | null | undefined;
  onWatchSentence?: (meta: EntryMeta, line: string) => void;
  skipAnimations: boolean;
  standoutScript: TypingScript | null;
  highlightedOf?: (line: string) => boolean;
  onToggleHighlight?: (date: string, line: string) => Promise<boolean | null>;
  notesOf?: (line: string) => Note[];
  onAddNote?: (date: string, line: string, text: string) => Promise<LineNotesAnswer | null>;
  onEditNote?: (date: string, line: string, noteId: string, text: string) => Promise<LineNotesAnswer | null>;
}

const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(REDUCED_MOTION_QUERY).matches;
}

// Typing replays how the sentence was written, so it only runs for the very sentence shown.
function shouldType(reflection: Reflection, script: TypingScript | null, skipAnimations: boolean): script is TypingScript {
  if (skipAnimations || !script || !reflection.standout || prefersReducedMotion()) return false;
  return foldedText(script.finalText) === foldedText(reflection.standout.text);
}

/**
 * Reflect: a period of past writing brought back over the ambient canvas, revealed line by line,
 * with the standout typed the way it was written. Everything about the reveal is fixed at mount;
 * a new reflection needs a new view.
 */
export function ReflectView(props: ReflectViewProps) {
  const { reflection, findEntry, onWatchSentence, skipAnimations, standoutScript, highlightedOf, notesOf } = props;
  const { root } = useStorage();
  const engagement = useEngagement(root);

  const [setup] = useState(() => {
    const typing = shouldType(reflection, standoutScript, skipAnimations) ? standoutScript : null;
    return {
      typing,
      engagementOn: isReflectEngagementOn(),
      script: buildReflectionScript(reflection, typing ? typing.durationMs : 0),
    };
  });
  const { typing, engagementOn, script } = setup;

  const isShown = useRevealedLines(script, skipAnimations);
  useShownImpressions({ engagement, engagementOn, skipAnimations, reflection, highlightedOf, notesOf });
  const replayDates = useWatchableDates(root, script, findEntry, onWatchSentence);
  const { scrolling, onScroll } = useScrollingFlag();
  const opening = useLineOpening({ root, engagement, engagementOn, findEntry, onReadEntry: props.onReadEntry, onWatchSentence });
  const { highlightedNow, toggleHighlight } = useLineHighlights(highlightedOf, props.onToggleHighlight);
  const lineNotes = useLineNotes({ notesOf, onAddNote: props.onAddNote, onEditNote: props.onEditNote });

  const lineExtras = (item: ReflectionScriptItem, notesShown: boolean, controlsShown: boolean) => {
    const notes = lineNotes.notesNow(item.text);
    const date = item.sourceDate ?? "";
    const watchable = onWatchSentence !== undefined && replayDates.has(date);
    const { noteEdit, openNoteInput } = lineNotes;
    return (
      <>
        {notesShown && (
          <LineNotes
            notes={notes}
            editingId={noteEdit?.key === item.key ? noteEdit.id : undefined}
            draft={lineNotes.draft}
            onDraftChange={lineNotes.setDraft}
            onEditNote={(note) => openNoteInput(item.key, note)}
            onCommit={() => void lineNotes.commitNote(item)}
            onCancel={lineNotes.cancelNote}
          />
        )}
        {engagementOn && controlsShown && (
          <EngageControls
            record={engagement.get(item.text)}
            highlighted={highlightedNow(item.text)}
            hasNote={notes.length > 0}
            onWatch={
              watchable
                ? () => {
                    const meta = findEntry(date);
                    if (meta) opening.watchLine(meta, item.text);
                  }
                : undefined
            }
            onHighlight={() => void toggleHighlight(item)}
            onDislike={() => engagement.toggleDislike(item.text)}
            onNote={() => openNoteInput(item.key, null)}
          />
        )}
      </>
    );
  };

  const renderItem = (item: ReflectionScriptItem) => {
    const shown = isShown(item.key);
    const tap = { onPointerDown: opening.onLinePointerDown, onClick: () => void opening.onLineClick(item) };
    switch (item.type) {
      case "standout":
        return (
          <StandoutLine
            key={item.key}
            text={item.text}
            solo={reflection.questions.length === 0}
            style={pose(item, shown, skipAnimations)}
            typing={typing}
            shown={shown}
            {...tap}
          >
            {/* While the sentence is typed, notes wait until the cite, so nothing jumps beneath it. */}
            {lineExtras(item, typing ? isShown("cite") : true, true)}
          </StandoutLine>
        );
      case "question":
        return (
          <QuestionLine
            key={item.key}
            text={item.text}
            solo={reflection.standout === null}
            style={questionPose(item, shown, skipAnimations)}
            {...tap}
          >
            {lineExtras(item, shown, shown)}
          </QuestionLine>
        );
      default:
        // The period, the cite and the questions' label: text that only fades in.
        return (
          <div key={item.key} className={`reflection__${item.type}`} style={pose(item, shown, skipAnimations)}>
            {item.text}
          </div>
        );
    }
  };

  const { sheet } = opening;
  return (
    <div className={scrolling ? "reflection scroll-gutter is-scrolling" : "reflection scroll-gutter"} onScroll={onScroll}>
      <AmbientCanvas />
      <div className="reflection__content">{script.map(renderItem)}</div>
      {sheet && (
        <WatchChoiceSheet
          onOpen={() => opening.openLine(sheet.meta, sheet.text)}
          onWatch={() => opening.watchLine(sheet.meta, sheet.text)}
          onClose={opening.closeSheet}
        />
      )}
    </div>
  );
}
