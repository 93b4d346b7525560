// The commands the root hands to the view on screen, answered through one registry. A view holds
// its table of handlers here while it is mounted; a signalled command ("nimbrel:command" on the
// window, whoever sends it) is answered by the first table, in the order they came, that has its
// id. An answered signal has its default prevented, which is how its sender learns that a view
// took it: an id no view on screen holds is lost, and the sender knows.
import { COMMAND_EVENT } from "./windowEvents";

/** Command id to handler. */
export type CommandHandlers = Readonly<Record<string, () => void>>;

// Each read when a command comes, so that a handler acts on what is shown then.
let tables: (() => CommandHandlers)[] = [];

function onCommand(event: Event): void {
  const id = (event as CustomEvent<unknown>).detail;
  if (typeof id !== "string") return;
  for (const table of [...tables]) {
    if (!tables.includes(table)) continue;
    const handlers = table();
    if (!Object.prototype.hasOwnProperty.call(handlers, id)) continue;
    event.preventDefault();
    handlers[id]();
    return;
  }
}

/** Answers signalled commands from `table` until the returned function is called. */
export function answerViewCommands(table: () => CommandHandlers): () => void {
  const own = () => table();
  if (tables.length === 0) window.addEventListener(COMMAND_EVENT, onCommand);
  tables = [...tables, own];
  return () => {
    if (!tables.includes(own)) return;
    tables = tables.filter((other) => other !== own);
    if (tables.length === 0) window.removeEventListener(COMMAND_EVENT, onCommand);
  };
}
