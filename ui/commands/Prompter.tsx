import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { commandRunner, formatChord, type CommandActions, type CommandContext } from "./commands";
import { buildPaletteGroups, selectedRowIndex, type PaletteRow } from "./paletteRows";
import { loadRecents, rememberRecent } from "./recents";

export interface PrompterProps {
  /** The App's command context of this render; a chosen command runs with it. */
  ctx: CommandContext;
  actions: CommandActions;
  /** Clears the App's palette flag. */
  onClose: () => void;
}

interface NotedFocus {
  element: Element;
  selection?: { start: number | null; end: number | null };
}

function isTextField(element: Element | null): element is HTMLTextAreaElement | HTMLInputElement {
  return element instanceof HTMLTextAreaElement || (element instanceof HTMLInputElement && element.type === "text");
}

function noteFocus(exclude: Element | null): NotedFocus | null {
  const element = document.activeElement;
  if (!element || element === exclude) return null;
  if (!isTextField(element)) return { element };
  return { element, selection: { start: element.selectionStart, end: element.selectionEnd } };
}

// Puts the caret and selection back where the user left them, so that a command acting on the
// editor's selection finds it untouched.
function restoreFocus(noted: NotedFocus | null): void {
  if (!noted || !noted.element.isConnected) return;
  try {
    (noted.element as HTMLElement).focus();
    const selection = noted.selection;
    if (selection && selection.start !== null && isTextField(noted.element)) {
      noted.element.setSelectionRange(selection.start, selection.end ?? selection.start);
    }
  } catch {
    // A field that refuses the focus or the selection is left as it is.
  }
}

/** The command palette: lists the catalogue, filters it as the user types and runs the chosen row. */
export function Prompter({ ctx, actions, onClose }: PrompterProps) {
  const [query, setQuery] = useState("");
  const [chosen, setChosen] = useState<number | "auto">("auto");
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const notedFocus = useRef<NotedFocus | null>(null);

  // Before the first paint: remember where the focus was, then take it. An effect run again on
  // the same palette (React's development double run) finds the focus already taken and keeps
  // what the first run noted.
  useLayoutEffect(() => {
    if (document.activeElement !== inputRef.current) notedFocus.current = noteFocus(inputRef.current);
    inputRef.current?.focus();
  }, []);

  const groups = useMemo(() => buildPaletteGroups(ctx, query, loadRecents()), [ctx, query]);
  const flat = useMemo(() => groups.flatMap((group) => group.items), [groups]);
  const selected = selectedRowIndex(flat, chosen);

  useEffect(() => {
    if (selected < 0) return;
    const row = listRef.current?.querySelector<HTMLElement>(`[data-row-index="${selected}"]`);
    if (row && typeof row.scrollIntoView === "function") row.scrollIntoView({ block: "nearest" });
  }, [selected, flat]);

  function dismiss() {
    restoreFocus(notedFocus.current);
    onClose();
  }

  function runRow(row: PaletteRow | undefined) {
    if (!row || !row.enabled) return;
    rememberRecent(row.cmd.id);
    restoreFocus(notedFocus.current);
    onClose();
    // The one runner that chords and menu items go through too, with the palette's own snapshot.
    commandRunner(actions, () => ctx)(row.cmd.id, "palette");
  }

  function onKeyDown(event: ReactKeyboardEvent) {
    // No key pressed in the palette reaches the window's chords, Ctrl+K or Escape handling.
    event.stopPropagation();
    if (event.key === "Escape") {
      event.preventDefault();
      dismiss();
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (flat.length === 0) return;
      const step = event.key === "ArrowDown" ? 1 : -1;
      setChosen(Math.min(Math.max(selected + step, 0), flat.length - 1));
    } else if (event.key === "Enter") {
      event.preventDefault();
      runRow(flat[selected]);
    }
  }

  const trimmed = query.trim();
  let rowIndex = 0;
  return createPortal(
    <div className="prompter" onKeyDown={onKeyDown} onKeyUp={(event) => event.stopPropagation()}>
      <div className="prompter__scrim" onClick={dismiss} />
      <div className="prompter__panel" role="dialog" aria-label="Command palette">
        <input
          ref={inputRef}
          className="prompter__input"
          type="text"
          placeholder="Type a command…"
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setChosen("auto");
          }}
        />
        <div ref={listRef} className="prompter__list scroll-gutter scroll-gutter--thumb" role="listbox">
          {flat.length === 0 ? (
            <div className="prompter__empty">Nothing answers to “{trimmed}” here.</div>
          ) : (
            groups.map((group, groupIndex) => (
              <div key={group.label ?? `group-${groupIndex}`} role="group" aria-label={group.label}>
                {group.label && group.items.length > 0 && <div className="prompter__section">{group.label}</div>}
                {group.items.map((row) => {
                  const index = rowIndex++;
                  const isSelected = index === selected;
                  const checked = row.enabled && row.cmd.checked?.(ctx) === true;
                  const classes = ["prompter__row"];
                  if (!row.enabled) classes.push("prompter__row--disabled");
                  if (isSelected) classes.push("prompter__row--selected");
                  if (row.cmd.danger) classes.push("prompter__row--danger");
                  if (checked) classes.push("prompter__row--checked");
                  return (
                    <div
                      key={`${group.label ?? ""}:${row.cmd.id}`}
                      className={classes.join(" ")}
                      role="option"
                      aria-selected={isSelected}
                      aria-disabled={!row.enabled || undefined}
                      aria-checked={row.cmd.checked ? checked : undefined}
                      data-command-id={row.cmd.id}
                      data-row-index={index}
                      onMouseMove={() => {
                        if (row.enabled && !isSelected) setChosen(index);
                      }}
                      onClick={() => runRow(row)}
                    >
                      <span className="prompter__check" aria-hidden="true">
                        ✓
                      </span>
                      <span className="prompter__title">{row.cmd.title}</span>
                      {row.cmd.chord && <kbd className="prompter__chord">{formatChord(row.cmd.chord)}</kbd>}
                    </div>
                  );
                })}
              </div>
            ))
          )}
        </div>
        <div className="prompter__foot">
          <span>
            <b>↑↓</b> choose
          </span>
          <span>
            <b>↩</b> run
          </span>
          <span>
            <b>esc</b> back to where you were
          </span>
        </div>
      </div>
    </div>,
    document.body,
  );
}
