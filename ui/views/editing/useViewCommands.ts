// A view's answers to the commands the root signals to it ("nimbrel:command"): held in the
// registry of view commands while the view is mounted, as one table from command id to handler,
// read at the moment a command comes so that every handler acts on what is shown then.
import { useEffect } from "react";
import type { FormatKind } from "../../editor/formatting";
import type { WriteAreaHandle } from "../../editor/WriteArea";
import { answerViewCommands, type CommandHandlers } from "../../host/viewCommands";
import { useLatest } from "../../react/useLatest";

const FORMAT_COMMANDS: Readonly<Record<string, FormatKind>> = {
  "format.bold": "bold",
  "format.italic": "italic",
  "format.highlight": "highlight",
  "format.strike": "strike",
};

/** The commands the editor itself answers: formatting the selection and moving between notes. */
export function editorCommands(editor: () => WriteAreaHandle | null): CommandHandlers {
  const handlers: Record<string, () => void> = {
    "note.goto": () => void editor()?.goToFootnote(),
    "note.return": () => void editor()?.backToReference(),
  };
  for (const [id, kind] of Object.entries(FORMAT_COMMANDS)) handlers[id] = () => editor()?.applyFormat(kind);
  return handlers;
}

export function useViewCommands(handlers: () => CommandHandlers): void {
  const latest = useLatest(handlers);
  useEffect(() => answerViewCommands(() => latest()()), [latest]);
}
