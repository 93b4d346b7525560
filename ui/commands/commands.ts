import type { HelpDocId } from "../help/docs";
import { chordMatches, formatChord, normalizeChord, parseChord, type ChordKeyEvent } from "../host/chords";
import { VIEW_CHORDS } from "../host/viewChords";

// The command catalogue: everything the user can do by name, as data. A command never acts by
// itself: it tests a snapshot of the App's state for availability and check mark, and acts only
// through the operations the App root hands it.

export { formatChord };

export type ViewId = "write" | "timeline" | "entry" | "replay" | "reflection" | "nimbrel" | "settings";

export type AppearanceChoice = "light" | "dark" | "system";

/** Section ids of the Settings view that commands may open it at. */
export type SettingsSectionId = "dayone" | "markdown" | "folder" | "about";

export type { HelpDocId };

/** A snapshot of the App root's state, built at the moment of use. */
export interface CommandContext {
  view: ViewId;
  desktopShell: boolean;
  apple: boolean;
  /** The stored appearance preference as stored, "system" when none is stored. */
  appearance: string;
  fabEnabled: boolean;
  replayRecording: boolean;
  reflectEngagement: boolean;
  hasDayOneEntries: boolean;
  hasMarkdownEntries: boolean;
  editing: boolean;
  entryHasReplays: boolean;
  entryHasPhotos: boolean;
  entryHasNotes: boolean;
  notesView: "inline" | "traditional";
}

/** The operations commands may call; the App root provides one object of them for its whole life. */
export interface CommandActions {
  newEntry(): void;
  go(view: ViewId): void;
  back(): void;
  openDoc(doc: HelpDocId): void;
  openSettings(section?: SettingsSectionId): void;
  checkUpdates(): void;
  setAppearance(appearance: AppearanceChoice): void;
  toggleFab(): void;
  toggleReplayRecording(): void;
  toggleReflectEngagement(): void;
  toggleNotesView(): void;
  sweepInbox(): void;
  rebuildIndex(): void;
  /** Hands the command to the view on screen; false when no view there took it. */
  signalView(id: string): boolean | void;
}

export interface Command {
  id: string;
  title: string;
  chord?: string;
  /** The view that owns this chord handles the key itself; the App's chord dispatch skips it. */
  ownChordHandler?: boolean;
  /** Space-separated search words. */
  verbs: string;
  when?: (ctx: CommandContext) => boolean;
  checked?: (ctx: CommandContext) => boolean;
  danger?: boolean;
  /** Acts; false when no one took the command (one handed to a view that is not on screen). */
  run: (actions: CommandActions, ctx: CommandContext) => boolean | void;
}

const editing = (ctx: CommandContext) => ctx.editing;
const onEntryOrDraft = (ctx: CommandContext) => ctx.view === "write" || ctx.view === "entry";
const signal = (actions: CommandActions, id: string) => actions.signalView(id);

// Commands handed to the open view carry their own id as the signal.
function viewCommand(command: Omit<Command, "run">): Command {
  return { ...command, run: (actions) => signal(actions, command.id) };
}

export const COMMANDS: readonly Command[] = [
  { id: "entry.new", title: "New entry", chord: "mod+N", verbs: "write create start blank today", run: (a) => a.newEntry() },
  viewCommand({ id: "entry.read", title: "Read this entry", chord: VIEW_CHORDS["entry.read"], ownChordHandler: true, verbs: "done finish preview reading mode switch", when: editing }),
  viewCommand({ id: "entry.edit", title: "Write in this entry", chord: VIEW_CHORDS["entry.edit"], ownChordHandler: true, verbs: "edit change continue append writing mode switch", when: (c) => c.view === "entry" && !c.editing }),
  viewCommand({ id: "format.bold", title: "Bold the selection", chord: VIEW_CHORDS["format.bold"], ownChordHandler: true, verbs: "strong format markdown style text **", when: editing }),
  viewCommand({ id: "format.italic", title: "Italicise the selection", chord: VIEW_CHORDS["format.italic"], ownChordHandler: true, verbs: "italics emphasis format markdown style text", when: editing }),
  viewCommand({ id: "format.highlight", title: "Highlight the selection", verbs: "mark marker format style reflect ==", when: editing }),
  viewCommand({ id: "format.strike", title: "Strike through the selection", verbs: "strikethrough cross out format style ~~", when: editing }),
  viewCommand({ id: "note.goto", title: "Go to the footnote", verbs: "footnote note definition response jump travel down", when: (c) => c.editing && c.entryHasNotes }),
  viewCommand({ id: "note.return", title: "Back to the reference", verbs: "footnote note marker reference return jump travel up", when: (c) => c.editing && c.entryHasNotes }),
  viewCommand({ id: "entry.date", title: "Change the date…", verbs: "redate when created day time move dateline", when: onEntryOrDraft }),
  viewCommand({ id: "entry.photos", title: "Add photos…", verbs: "image picture attach camera", when: onEntryOrDraft }),
  viewCommand({ id: "entry.photos-drawer", title: "Show the photos", verbs: "drawer manage strip place thumbnails", when: (c) => c.editing && c.entryHasPhotos }),
  viewCommand({ id: "entry.replay", title: "Watch this entry being written", verbs: "replay play film movie typing", when: (c) => c.view === "entry" && c.entryHasReplays }),
  { id: "go.timeline", title: "Go to Timeline", chord: "mod+2", verbs: "home browse entries list", when: (c) => c.view !== "timeline", run: (a) => a.go("timeline") },
  { id: "go.nimbrel", title: "Go to Nimbrel", chord: "mod+3", verbs: "slideshow memories drift photos", when: (c) => c.view !== "nimbrel", run: (a) => a.go("nimbrel") },
  { id: "go.reflect", title: "Go to Reflect", chord: "mod+1", verbs: "highlights standout look back", when: (c) => c.view !== "reflection", run: (a) => a.go("reflection") },
  { id: "go.settings", title: "Settings", chord: "mod+,", verbs: "preferences options", when: (c) => c.view !== "settings", run: (a) => a.openSettings() },
  { id: "go.back", title: "Back", chord: VIEW_CHORDS["go.back"], ownChordHandler: true, verbs: "return previous leave close", when: (c) => c.view === "entry" || c.view === "settings" || c.view === "replay", run: (a) => a.back() },
  { id: "appearance.light", title: "Light appearance", verbs: "theme day bright paper", checked: (c) => c.appearance === "light", run: (a) => a.setAppearance("light") },
  { id: "appearance.dark", title: "Dark appearance", verbs: "theme night mode", checked: (c) => c.appearance === "dark", run: (a) => a.setAppearance("dark") },
  { id: "appearance.system", title: "System appearance", verbs: "theme auto match", checked: (c) => c.appearance === "system", run: (a) => a.setAppearance("system") },
  { id: "pen.toggle", title: "Show the new-entry pen", verbs: "fab floating button plus orange hide", when: (c) => c.desktopShell, checked: (c) => c.fabEnabled, run: (a) => a.toggleFab() },
  { id: "replay.record", title: "Record the writing process", verbs: "replay keystrokes capture typing toggle", checked: (c) => c.replayRecording, run: (a) => a.toggleReplayRecording() },
  { id: "reflect.respond", title: "Respond to highlights and notes", verbs: "engagement adapt feedback reflect toggle", checked: (c) => c.reflectEngagement, run: (a) => a.toggleReflectEngagement() },
  { id: "notes.view", title: "Read footnotes traditionally", verbs: "footnote note response inline endnote superscript numbered print view toggle", checked: (c) => c.notesView === "traditional", run: (a) => a.toggleNotesView() },
  { id: "inbox.sweep", title: "Check the phone inbox", verbs: "sweep capture iphone sync import notes", run: (a) => a.sweepInbox() },
  { id: "inbox.setup", title: "Set up phone capture…", verbs: "shortcut ios iphone guide icloud", run: (a) => a.openDoc("capture") },
  { id: "import.dayone", title: "Import from Day One…", verbs: "journal migrate zip export", run: (a) => a.openSettings("dayone") },
  { id: "import.folder", title: "Import a folder of markdown…", verbs: "obsidian bear ia writer files bulk", run: (a) => a.openSettings("markdown") },
  { id: "import.dayone-repair", title: "Repair Day One text…", verbs: "clean moment refs fix", when: (c) => c.hasDayOneEntries, run: (a) => a.openSettings("dayone") },
  { id: "import.dayone-delete", title: "Delete the Day One entries…", verbs: "remove imports undo", danger: true, when: (c) => c.hasDayOneEntries, run: (a) => a.openSettings("dayone") },
  { id: "import.folder-delete", title: "Delete the markdown entries…", verbs: "remove imports undo", danger: true, when: (c) => c.hasMarkdownEntries, run: (a) => a.openSettings("markdown") },
  { id: "index.rebuild", title: "Rebuild the index", verbs: "repair maintenance recover missing drift scan", run: (a) => a.rebuildIndex() },
  { id: "folder.change", title: "Change journal folder…", verbs: "move location storage icloud switch", run: (a) => a.openSettings("folder") },
  { id: "updates.check", title: "Check for updates…", verbs: "version new release download", when: (c) => c.desktopShell, run: (a) => a.checkUpdates() },
  { id: "help.manual", title: "Open the user manual", verbs: "help guide docs how instructions", run: (a) => a.openDoc("manual") },
  { id: "help.privacy", title: "Privacy policy", verbs: "data telemetry phone home", run: (a) => a.openDoc("privacy") },
  { id: "help.eula", title: "Licence agreement", verbs: "eula terms legal", run: (a) => a.openDoc("eula") },
  { id: "help.notices", title: "Acknowledgements", verbs: "third party open source credits notices", run: (a) => a.openDoc("notices") },
  { id: "help.feedback", title: "Send feedback", verbs: "support email bug report contact", run: (a) => a.openSettings("about") },
  viewCommand({ id: "entry.replays-delete", title: "Delete the replays…", verbs: "remove recordings film privacy keystrokes", danger: true, when: (c) => c.view === "entry" && c.entryHasReplays }),
  viewCommand({ id: "entry.delete", title: "Delete this entry…", verbs: "remove trash bin", danger: true, when: (c) => c.view === "entry" }),
];

export const COMMANDS_BY_ID: ReadonlyMap<string, Command> = new Map(COMMANDS.map((command) => [command.id, command]));

export function findCommand(id: string): Command | undefined {
  return COMMANDS_BY_ID.get(id);
}

/** Whether a command may run in this context: no test, or a test that holds. */
export function isCommandAvailable(command: Command, ctx: CommandContext): boolean {
  return !command.when || command.when(ctx);
}

/** The palette's filter: every word of the query appears somewhere in the title and verbs. */
export function commandMatches(command: Command, query: string): boolean {
  const haystack = `${command.title} ${command.verbs}`.toLowerCase();
  return query
    .toLowerCase()
    .split(/\s+/)
    .filter((piece) => piece.length > 0)
    .every((piece) => haystack.includes(piece));
}

// The chords the App dispatches itself, parsed once; views that own a chord handle it themselves.
const DISPATCHED_CHORDS = COMMANDS.filter((command) => command.chord && !command.ownChordHandler).map((command) => ({
  id: command.id,
  chord: parseChord(command.chord!),
}));

/** The id of the command a key press runs through the App's chord dispatch, or undefined. */
export function commandForChord(event: ChordKeyEvent): string | undefined {
  return DISPATCHED_CHORDS.find(({ chord }) => chordMatches(chord, event))?.id;
}

/** Native menu id to command id. */
export const MENU_COMMANDS: Readonly<Record<string, string>> = Object.freeze({
  "new-entry": "entry.new",
  settings: "go.settings",
  "go-reflect": "go.reflect",
  "go-timeline": "go.timeline",
  "go-nimbrel": "go.nimbrel",
  "help-guide": "help.manual",
  "help-support": "help.feedback",
  "check-updates": "updates.check",
});

/** The command a menu payload names, or undefined for anything that is not one of the menu ids. */
export function commandForMenu(payload: unknown): string | undefined {
  if (typeof payload !== "string" || !Object.prototype.hasOwnProperty.call(MENU_COMMANDS, payload)) return undefined;
  return MENU_COMMANDS[payload];
}

/**
 * Where a command was asked for. The palette runs a command with the snapshot its rows were drawn
 * with, on which the command's row was shown available; a chord or a menu item is tested and run
 * with a snapshot built at that moment.
 */
export type CommandSource = "palette" | "chord" | "menu";

/** Runs a command by id for one source; returns whether it ran and, if handed to a view, whether a view took it. */
export type RunCommand = (id: string, source: CommandSource) => boolean;

/**
 * The one way a command runs, whoever asks: an unknown id does nothing and says nothing; a chord
 * or a menu item whose command is unavailable in the snapshot does nothing either; otherwise the
 * command runs with `actions` and the snapshot `snapshot` gives at that moment. The answer is
 * false for a command handed to the view that no view on screen took.
 */
export function commandRunner(actions: CommandActions, snapshot: () => CommandContext): RunCommand {
  return (id, source) => {
    const command = findCommand(id);
    if (!command) return false;
    const ctx = snapshot();
    // The palette offers a command only on a row that its own snapshot showed available.
    if (source !== "palette" && !isCommandAvailable(command, ctx)) return false;
    return command.run(actions, ctx) !== false;
  };
}

/**
 * The rule of menu clicks and chords, for callers without a runner of their own: the command runs
 * with a context built just now, when it is available in it. Returns whether it ran.
 */
export function dispatchCommand(id: string, buildContext: () => CommandContext, actions: CommandActions): boolean {
  return commandRunner(actions, buildContext)(id, "menu");
}

/**
 * The App's window "keydown" handling of the shared chords: a press that resolves to a command
 * has its default action prevented (even when the command turns out to be unavailable, so Ctrl+,
 * in Settings stays swallowed) and its id is handed to `runCommand`. Returns whether it resolved.
 */
export function handleChordKeydown(event: KeyboardEvent, runCommand: (id: string) => unknown): boolean {
  const id = commandForChord(event);
  if (!id) return false;
  event.preventDefault();
  runCommand(id);
  return true;
}

/** Two chords are one chord when they compare equal in canonical form. */
export function sameChord(a: string, b: string): boolean {
  return normalizeChord(a) === normalizeChord(b);
}
