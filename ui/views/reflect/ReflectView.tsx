import { useCallback, useEffect, useRef, useState, type CSSProperties, type PointerEvent } from "react";
import { useStorage } from "../../context/StorageContext";
import { foldedText } from "../../journal/foldMap";
import type { EntryMeta } from "../../journal/journalIndex";
import type { Note } from "../../journal/notes";
import { listReplayFiles } from "../../journal/replayFiles";
import { isReflectEngagementOn } from "../../reflect/engagementPreference";
import { useEngagement } from "../../reflect/useEngagement";
import type { Reflection } from "../../reflect/composeReflection";
import type { TypingScript } from "../../replay/typingScript";
import { AmbientCanvas } from "./AmbientCanvas";
import { EngageControls } from "./EngageControls";
import { LineNotes } from "./LineNotes";
import { buildReflectionScript, type ReflectionScriptItem } from "./reflectionScript";
import { TypingQuote } from "./TypingQuote";

/** What the App answers after a note change: the line's notes as they now stand. */
export interface LineNotesAnswer {
  notes: Note[];
}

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

interface WatchSheet {
  meta: EntryMeta;
  text: string;
}

interface NoteEditState {
  key: string;
  /** null for a new note */
  id: string | null;
}

type PointerKind = "mouse" | "pen" | "touch";

const EASING = "cubic-bezier(0.16, 1, 0.3, 1)";
const SCROLLING_CLASS_MS = 700;
const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(REDUCED_MOTION_QUERY).matches;
}

// Typing replays how the sentence was written, so it only runs for the very sentence shown.
function shouldType(reflection: Reflection, script: TypingScript | null, skipAnimations: boolean): script is TypingScript {
  if (skipAnimations || !script || !reflection.standout || prefersReducedMotion()) return false;
  return foldedText(script.finalText) === foldedText(reflection.standout.text);
}

function pose(item: ReflectionScriptItem, revealed: boolean, skipAnimations: boolean): CSSProperties {
  if (skipAnimations) return { opacity: 1 };
  const transition = `opacity ${item.duration}ms ${EASING}, transform ${item.duration}ms ${EASING}`;
  return revealed
    ? { opacity: 1, transform: "translateY(0) scale(1)", transition }
    : { opacity: 0, transform: `translateY(${item.startY}rem) scale(0.98)`, transition };
}

function questionPose(item: ReflectionScriptItem, revealed: boolean, skipAnimations: boolean): CSSProperties | undefined {
  if (skipAnimations) return undefined;
  return revealed
    ? { animation: `question-twinkle ${item.duration}ms ${EASING} both` }
    : { opacity: 0, transform: `translateY(${item.startY}rem) scale(0.98)` };
}

/**
 * Reflect: a period of past writing brought back over the ambient canvas, revealed line by line,
 * with the standout typed the way it was written. Everything about the reveal is fixed at mount;
 * a new reflection needs a new view.
 */
export function ReflectView(props: ReflectViewProps) {
  const {
    reflection,
    onReadEntry,
    findEntry,
    onWatchSentence,
    skipAnimations,
    standoutScript,
    highlightedOf,
    onToggleHighlight,
    notesOf,
    onAddNote,
    onEditNote,
  } = props;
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

  const [revealed, setRevealed] = useState<ReadonlySet<string>>(
    () => new Set(skipAnimations ? script.map((item) => item.key) : []),
  );
  const [replayDates, setReplayDates] = useState<ReadonlySet<string>>(() => new Set());
  const [sheet, setSheet] = useState<WatchSheet | null>(null);
  const [noteEdit, setNoteEdit] = useState<NoteEditState | null>(null);
  const [draft, setDraft] = useState("");
  const [highlightOverrides, setHighlightOverrides] = useState<ReadonlyMap<string, boolean>>(() => new Map());
  const [notesOverrides, setNotesOverrides] = useState<ReadonlyMap<string, Note[]>>(() => new Map());
  const [scrolling, setScrolling] = useState(false);

  const lastPointer = useRef<PointerKind>("mouse");
  const editing = useRef<NoteEditState | null>(null);
  const impressionsRecorded = useRef(false);
  const scrollTimer = useRef<ReturnType<typeof setTimeout>>();

  // The reveal: one timer per line, all cancelled when the view goes.
  useEffect(() => {
    if (skipAnimations) return;
    const timers = script.map((item) =>
      setTimeout(() => setRevealed((keys) => new Set(keys).add(item.key)), item.delay),
    );
    return () => timers.forEach(clearTimeout);
  }, [script, skipAnimations]);

  // One showing per mount; a line that is highlighted or noted resurfaces.
  useEffect(() => {
    if (impressionsRecorded.current || !engagementOn || skipAnimations) return;
    impressionsRecorded.current = true;
    const shown = [reflection.standout?.text, ...reflection.questions.map((line) => line.text)].filter(
      (text): text is string => text !== undefined,
    );
    engagement.recordShown(shown, (text) => highlightedOf?.(text) === true || (notesOf?.(text).length ?? 0) > 0);
  }, [engagement, engagementOn, skipAnimations, reflection, highlightedOf, notesOf]);

  // Which lines can be watched being written (only offered at all with `onWatchSentence`).
  useEffect(() => {
    if (!onWatchSentence) return;
    let current = true;
    const dates = [...new Set(script.map((item) => item.sourceDate ?? ""))].filter((date) => date !== "");
    void Promise.all(
      dates.map(async (date) => {
        const meta = findEntry(date);
        if (!meta) return null;
        return (await listReplayFiles(root, meta)).length > 0 ? date : null;
      }),
    ).then((found) => {
      if (current) setReplayDates(new Set(found.filter((date): date is string => date !== null)));
    });
    return () => {
      current = false;
    };
  }, [root, script, findEntry, onWatchSentence]);

  useEffect(() => () => clearTimeout(scrollTimer.current), []);

  const onScroll = (): void => {
    setScrolling(true);
    clearTimeout(scrollTimer.current);
    scrollTimer.current = setTimeout(() => setScrolling(false), SCROLLING_CLASS_MS);
  };

  const openLine = (meta: EntryMeta, text: string): void => {
    if (engagementOn) engagement.markOpened([text]);
    onReadEntry(meta, text);
  };

  const watchLine = (meta: EntryMeta, text: string): void => {
    if (!onWatchSentence) return;
    if (engagementOn) engagement.markOpened([text]);
    onWatchSentence(meta, text);
  };

  const onLinePointerDown = (event: PointerEvent): void => {
    const kind = event.pointerType;
    if (kind === "mouse" || kind === "pen" || kind === "touch") lastPointer.current = kind;
  };

  const onLineClick = async (item: ReflectionScriptItem): Promise<void> => {
    const meta = item.sourceDate ? findEntry(item.sourceDate) : null;
    if (!meta) return;
    // On touch there are no hover controls: a line that can be watched asks what to do.
    if (lastPointer.current === "touch" && onWatchSentence && (await listReplayFiles(root, meta)).length > 0) {
      setSheet({ meta, text: item.text });
      return;
    }
    openLine(meta, item.text);
  };

  const highlightedNow = (text: string): boolean => highlightOverrides.get(text) ?? highlightedOf?.(text) ?? false;
  const notesNow = useCallback(
    (text: string): Note[] => notesOverrides.get(text) ?? notesOf?.(text) ?? [],
    [notesOverrides, notesOf],
  );

  const setNotesOverride = (text: string, notes: Note[] | null): void =>
    setNotesOverrides((map) => {
      const next = new Map(map);
      if (notes) next.set(text, notes);
      else next.delete(text);
      return next;
    });

  const setHighlightOverride = (text: string, value: boolean | null): void =>
    setHighlightOverrides((map) => {
      const next = new Map(map);
      if (value === null) next.delete(text);
      else next.set(text, value);
      return next;
    });

  const toggleHighlight = async (item: ReflectionScriptItem): Promise<void> => {
    if (!onToggleHighlight) return;
    setHighlightOverride(item.text, !highlightedNow(item.text));
    const answer = await onToggleHighlight(item.sourceDate ?? "", item.text);
    setHighlightOverride(item.text, answer);
  };

  const openNoteInput = (key: string, note: Note | null): void => {
    const state = { key, id: note ? note.id : null };
    editing.current = state;
    setNoteEdit(state);
    setDraft(note ? note.text : "");
  };

  const cancelNote = (): void => {
    editing.current = null;
    setNoteEdit(null);
  };

  const commitNote = async (item: ReflectionScriptItem): Promise<void> => {
    const state = editing.current;
    // Enter and the blur that follows when the input goes would otherwise both commit.
    if (!state || state.key !== item.key) return;
    editing.current = null;
    setNoteEdit(null);
    const text = draft.trim();
    const date = item.sourceDate ?? "";
    const before = notesNow(item.text);
    if (state.id === null) {
      if (!onAddNote || text === "") return;
      setNotesOverride(item.text, [...before, { id: `pending-${before.length}`, text }]);
      const answer = await onAddNote(date, item.text, text);
      setNotesOverride(item.text, answer ? answer.notes : null);
      return;
    }
    const id = state.id;
    const note = before.find((candidate) => candidate.id === id);
    if (!onEditNote || !note || note.text === text) return;
    setNotesOverride(
      item.text,
      text === "" ? before.filter((candidate) => candidate.id !== id) : before.map((candidate) => (candidate.id === id ? { id, text } : candidate)),
    );
    const answer = await onEditNote(date, item.text, id, text);
    setNotesOverride(item.text, answer ? answer.notes : null);
  };

  const lineExtras = (item: ReflectionScriptItem, notesShown: boolean, controlsShown: boolean) => {
    const notes = notesNow(item.text);
    const date = item.sourceDate ?? "";
    const watchable = onWatchSentence !== undefined && replayDates.has(date);
    return (
      <>
        {notesShown && (
          <LineNotes
            notes={notes}
            editingId={noteEdit?.key === item.key ? noteEdit.id : undefined}
            draft={draft}
            onDraftChange={setDraft}
            onEditNote={(note) => openNoteInput(item.key, note)}
            onCommit={() => void commitNote(item)}
            onCancel={cancelNote}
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
                    if (meta) watchLine(meta, item.text);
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

  const isShown = (key: string): boolean => revealed.has(key);
  const hasStandout = reflection.standout !== null;
  const hasQuestions = reflection.questions.length > 0;

  const renderItem = (item: ReflectionScriptItem) => {
    const shown = isShown(item.key);
    switch (item.type) {
      case "period":
        return (
          <div key={item.key} className="reflection__period" style={pose(item, shown, skipAnimations)}>
            {item.text}
          </div>
        );
      case "standout":
        return (
          <div
            key={item.key}
            className={`reflection__standout reflection__tappable reflection__item${hasQuestions ? "" : " reflection__standout--solo"}`}
            style={pose(item, shown, skipAnimations)}
            onPointerDown={onLinePointerDown}
            onClick={() => void onLineClick(item)}
          >
            {typing ? (
              <TypingQuote script={typing} active={shown} restText={item.text} />
            ) : (
              <p className="reflection__quote">{item.text}</p>
            )}
            {/* While the sentence is typed, notes wait until the cite, so nothing jumps beneath it. */}
            {lineExtras(item, typing ? isShown("cite") : true, true)}
          </div>
        );
      case "cite":
        return (
          <div key={item.key} className="reflection__cite" style={pose(item, shown, skipAnimations)}>
            {item.text}
          </div>
        );
      case "qlabel":
        return (
          <div key={item.key} className="reflection__qlabel" style={pose(item, shown, skipAnimations)}>
            {item.text}
          </div>
        );
      case "question":
        return (
          <div
            key={item.key}
            className="reflection__item reflection__item--question reflection__tappable"
            onPointerDown={onLinePointerDown}
            onClick={() => void onLineClick(item)}
          >
            <p
              className={hasStandout ? "reflection__question" : "reflection__question reflection__question--solo"}
              style={questionPose(item, shown, skipAnimations)}
            >
              {`“${item.text}”`}
            </p>
            {lineExtras(item, shown, shown)}
          </div>
        );
    }
  };

  return (
    <div className={scrolling ? "reflection scroll-gutter is-scrolling" : "reflection scroll-gutter"} onScroll={onScroll}>
      <AmbientCanvas />
      <div className="reflection__content">{script.map(renderItem)}</div>
      {sheet && (
        <div className="reflection__sheet-backdrop" onClick={() => setSheet(null)}>
          <div className="reflection__sheet" onClick={(event) => event.stopPropagation()}>
            <button
              type="button"
              className="reflection__sheet-btn"
              onClick={() => {
                setSheet(null);
                openLine(sheet.meta, sheet.text);
              }}
            >
              Open entry
            </button>
            <button
              type="button"
              className="reflection__sheet-btn"
              onClick={() => {
                setSheet(null);
                watchLine(sheet.meta, sheet.text);
              }}
            >
              Watch it being written
            </button>
            <button
              type="button"
              className="reflection__sheet-btn reflection__sheet-btn--cancel"
              onClick={() => setSheet(null)}
            >
              Cancel
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
