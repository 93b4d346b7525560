import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { toLocalIso } from "../journal/entryFormat";
import { formatEntryDateTime, parseNaturalDate } from "../journal/naturalDate";

export interface DatelineProps {
  iso: string;
  editing: boolean;
  onStart: () => void;
  onClose: () => void;
  onCommit: (iso: string) => void;
  className: string;
}

const BLANK_HINT = "Write a date — “14 March 2019”, “last tuesday”, “yesterday 9pm”";

// The entry's date above its text; clicked, it becomes an input that takes the date in plain words.
export function Dateline({ iso, editing, onStart, onClose, onCommit, className }: DatelineProps) {
  const [typed, setTyped] = useState("");
  const [wasEditing, setWasEditing] = useState(editing);
  const inputRef = useRef<HTMLInputElement>(null);
  const display = formatEntryDateTime(iso);

  // Every opening starts from an empty input, without first showing what was typed last time.
  if (editing !== wasEditing) {
    setWasEditing(editing);
    if (editing) setTyped("");
  }

  // The owner has just rendered the input; it takes the focus once layout has settled, two frames on.
  useEffect(() => {
    if (!editing) return;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => inputRef.current?.focus());
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [editing]);

  // Key presses and releases typed here must not reach the page's own key handlers (a window
  // listener would take a typed letter for a shortcut). Key downs and input events are stopped
  // by the input's own handlers below, which need them first; nothing here listens to these two,
  // so they are stopped on the element itself, before any listener above it.
  useEffect(() => {
    const input = inputRef.current;
    if (!editing || !input) return undefined;
    const keep = (event: Event) => event.stopPropagation();
    input.addEventListener("keypress", keep);
    input.addEventListener("keyup", keep);
    return () => {
      input.removeEventListener("keypress", keep);
      input.removeEventListener("keyup", keep);
    };
  }, [editing]);

  const parsed = useMemo(() => parseNaturalDate(typed, new Date(iso), new Date()), [typed, iso]);
  const blank = typed.trim() === "";

  if (!editing) {
    const start = (event: KeyboardEvent<HTMLElement>) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      onStart();
    };
    return (
      <time
        className={`${className} dateline`}
        dateTime={iso}
        role="button"
        tabIndex={0}
        title="Change the entry's date"
        onClick={onStart}
        onKeyDown={start}
      >
        {display}
      </time>
    );
  }

  // The views and the App root act on keys of their own; none of them may see what is typed here.
  const handleKey = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === "Escape") {
      onClose();
    } else if (event.key === "Enter") {
      if (parsed) onCommit(toLocalIso(parsed));
      if (parsed || blank) onClose();
    }
  };

  let hint = "…";
  if (blank) hint = BLANK_HINT;
  else if (parsed) hint = `${formatEntryDateTime(toLocalIso(parsed))} — enter to set`;

  return (
    <span className={`${className} dateline dateline--editing`}>
      <input
        ref={inputRef}
        className="dateline__input"
        value={typed}
        placeholder={display}
        size={(typed === "" ? display.length : typed.length) + 1}
        spellCheck={false}
        autoComplete="off"
        aria-label="Entry date — write a new one"
        onChange={(event) => setTyped(event.target.value)}
        onInput={(event) => event.stopPropagation()}
        onKeyDown={handleKey}
        onBlur={onClose}
      />
      <span className="dateline__hint" aria-live="polite">
        {hint}
      </span>
    </span>
  );
}
