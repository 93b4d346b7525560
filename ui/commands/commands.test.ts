// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  COMMANDS,
  COMMANDS_BY_ID,
  MENU_COMMANDS,
  commandForChord,
  commandForMenu,
  commandMatches,
  commandRunner,
  dispatchCommand,
  findCommand,
  formatChord,
  handleChordKeydown,
  isCommandAvailable,
  sameChord,
  type CommandContext,
} from "./commands";
import { loadRecents, rememberRecent, RECENTS_KEY } from "./recents";
import { chordMatches, parseChord } from "../host/chords";
import { answerViewCommands } from "../host/viewCommands";
import { context, recordingActions } from "./testing/commandFixtures";
import { broadcastPaletteOpen, COMMAND_EVENT, MENU_EVENT, onCommandSignal, PALETTE_EVENT, signalCommand } from "./events";

function key(keyText: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) {
  return { key: keyText, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods };
}

describe("catalogue", () => {
  it("holds 42 commands with unique ids, in its fixed order from New entry to Delete this entry", () => {
    expect(COMMANDS).toHaveLength(42);
    expect(COMMANDS_BY_ID.size).toBe(42);
    expect(COMMANDS[0].id).toBe("entry.new");
    expect(COMMANDS[17].id).toBe("go.back");
    expect(COMMANDS[41].id).toBe("entry.delete");
    expect(findCommand("go.reflect")?.title).toBe("Go to Reflect");
    expect(findCommand("nope")).toBeUndefined();
  });

  it("never gives two dispatched commands one chord; the shared Ctrl+E belongs to views that own it", () => {
    const dispatched = COMMANDS.filter((command) => command.chord && !command.ownChordHandler);
    for (const [i, a] of dispatched.entries()) {
      for (const b of dispatched.slice(i + 1)) expect(sameChord(a.chord!, b.chord!), `${a.id} and ${b.id}`).toBe(false);
    }
    const sharingE = COMMANDS.filter((command) => command.chord && sameChord(command.chord, "mod+e"));
    expect(sharingE.map((command) => [command.id, command.ownChordHandler])).toEqual([
      ["entry.read", true],
      ["entry.edit", true],
    ]);
  });

  // Each context lists the commands with an availability test that hold in it; every other
  // command without a test is always available.
  const conditional = COMMANDS.filter((command) => command.when).map((command) => command.id);
  const contexts: [string, Partial<CommandContext>, string[]][] = [
    ["a fresh draft", { view: "write", editing: true },
      ["entry.read", "format.bold", "format.italic", "format.highlight", "format.strike", "entry.date", "entry.photos",
        "go.timeline", "go.nimbrel", "go.reflect", "go.settings", "pen.toggle", "updates.check"]],
    ["a draft with notes and photos", { view: "write", editing: true, entryHasNotes: true, entryHasPhotos: true },
      ["entry.read", "format.bold", "format.italic", "format.highlight", "format.strike", "note.goto", "note.return",
        "entry.date", "entry.photos", "entry.photos-drawer", "go.timeline", "go.nimbrel", "go.reflect", "go.settings",
        "pen.toggle", "updates.check"]],
    ["an entry being read, with replays", { view: "entry", entryHasReplays: true, entryHasPhotos: true, entryHasNotes: true },
      ["entry.edit", "entry.date", "entry.photos", "entry.replay", "go.timeline", "go.nimbrel", "go.reflect", "go.settings",
        "go.back", "pen.toggle", "updates.check", "entry.replays-delete", "entry.delete"]],
    ["an entry being edited", { view: "entry", editing: true, entryHasPhotos: true },
      ["entry.read", "format.bold", "format.italic", "format.highlight", "format.strike", "entry.date", "entry.photos",
        "entry.photos-drawer", "go.timeline", "go.nimbrel", "go.reflect", "go.settings", "go.back", "pen.toggle",
        "updates.check", "entry.delete"]],
    ["the timeline with both kinds of import", { view: "timeline", hasDayOneEntries: true, hasMarkdownEntries: true },
      ["go.nimbrel", "go.reflect", "go.settings", "pen.toggle", "import.dayone-repair", "import.dayone-delete",
        "import.folder-delete", "updates.check"]],
    ["Settings", { view: "settings" }, ["go.timeline", "go.nimbrel", "go.reflect", "go.back", "pen.toggle", "updates.check"]],
    ["the replay", { view: "replay", entryHasReplays: true },
      ["go.timeline", "go.nimbrel", "go.reflect", "go.settings", "go.back", "pen.toggle", "updates.check"]],
    ["Reflect", { view: "reflection" }, ["go.timeline", "go.nimbrel", "go.settings", "pen.toggle", "updates.check"]],
    ["the rediscovery view outside the desktop", { view: "nimbrel", desktopShell: false }, ["go.timeline", "go.reflect", "go.settings"]],
  ];
  it.each(contexts)("in %s exactly the expected commands are available", (_name, overrides, expected) => {
    const ctx = context(overrides);
    const available = conditional.filter((id) => isCommandAvailable(findCommand(id)!, ctx));
    expect(available).toEqual(expected);
    expect(COMMANDS.filter((command) => !command.when).every((command) => isCommandAvailable(command, ctx))).toBe(true);
  });

  it.each([
    [{ appearance: "dark" }, ["appearance.dark", "pen.toggle", "replay.record", "reflect.respond"]],
    [{ appearance: "light", fabEnabled: false, notesView: "traditional" as const }, ["appearance.light", "replay.record", "reflect.respond", "notes.view"]],
    [{ appearance: "sepia", replayRecording: false, reflectEngagement: false, fabEnabled: false }, []],
  ])("check marks follow the preferences in %o", (overrides, expected) => {
    const ctx = context(overrides);
    expect(COMMANDS.filter((command) => command.checked?.(ctx)).map((command) => command.id)).toEqual(expected);
  });

  const runs: [string, unknown[]][] = [
    ["entry.new", ["newEntry"]],
    ["go.timeline", ["go", "timeline"]],
    ["go.nimbrel", ["go", "nimbrel"]],
    ["go.reflect", ["go", "reflection"]],
    ["go.settings", ["openSettings"]],
    ["go.back", ["back"]],
    ["appearance.light", ["setAppearance", "light"]],
    ["appearance.dark", ["setAppearance", "dark"]],
    ["appearance.system", ["setAppearance", "system"]],
    ["pen.toggle", ["toggleFab"]],
    ["replay.record", ["toggleReplayRecording"]],
    ["reflect.respond", ["toggleReflectEngagement"]],
    ["notes.view", ["toggleNotesView"]],
    ["inbox.sweep", ["sweepInbox"]],
    ["inbox.setup", ["openDoc", "capture"]],
    ["import.dayone", ["openSettings", "dayone"]],
    ["import.folder", ["openSettings", "markdown"]],
    ["import.dayone-repair", ["openSettings", "dayone"]],
    ["import.dayone-delete", ["openSettings", "dayone"]],
    ["import.folder-delete", ["openSettings", "markdown"]],
    ["index.rebuild", ["rebuildIndex"]],
    ["folder.change", ["openSettings", "folder"]],
    ["updates.check", ["checkUpdates"]],
    ["help.manual", ["openDoc", "manual"]],
    ["help.privacy", ["openDoc", "privacy"]],
    ["help.eula", ["openDoc", "eula"]],
    ["help.notices", ["openDoc", "notices"]],
    ["help.feedback", ["openSettings", "about"]],
  ];
  const signalled = ["entry.read", "entry.edit", "format.bold", "format.italic", "format.highlight", "format.strike",
    "note.goto", "note.return", "entry.date", "entry.photos", "entry.photos-drawer", "entry.replay",
    "entry.replays-delete", "entry.delete"];

  it("runs every command through exactly one action; the entry's own commands signal the view with their id", () => {
    const table = new Map<string, unknown[]>([...runs, ...signalled.map((id): [string, unknown[]] => [id, ["signalView", id]])]);
    expect([...table.keys()].sort()).toEqual(COMMANDS.map((command) => command.id).sort());
    for (const command of COMMANDS) {
      const actions = recordingActions();
      command.run(actions, context());
      expect(actions.calls, command.id).toEqual([table.get(command.id)]);
    }
  });

  it("marks the four destructive commands as danger", () => {
    expect(COMMANDS.filter((command) => command.danger).map((command) => command.id)).toEqual([
      "import.dayone-delete", "import.folder-delete", "entry.replays-delete", "entry.delete",
    ]);
  });
});

describe("matching", () => {
  it.each([
    ["  DARK  ", "appearance.dark", true],
    ["write", "entry.new", true],
    ["ark", "appearance.dark", true],
    ["dark light", "appearance.dark", false],
    ["dark light", "appearance.light", false],
    ["**", "format.bold", true],
    ["theme   night", "appearance.dark", true],
    ["", "entry.delete", true],
    ["   ", "entry.delete", true],
  ])("%j against %s: %s", (query, id, expected) => {
    expect(commandMatches(findCommand(id)!, query)).toBe(expected);
  });

  it("a query of two words from different commands matches no command at all", () => {
    expect(COMMANDS.filter((command) => commandMatches(command, "dark light"))).toEqual([]);
  });
});

describe("chords", () => {
  it.each([
    [key("n", { ctrlKey: true }), "entry.new"],
    [key("N", { ctrlKey: true }), "entry.new"], // Caps Lock
    [key("1", { ctrlKey: true }), "go.reflect"],
    [key("2", { ctrlKey: true }), "go.timeline"],
    [key("3", { ctrlKey: true }), "go.nimbrel"],
    [key(",", { ctrlKey: true }), "go.settings"],
    [key("N", { ctrlKey: true, shiftKey: true }), undefined],
    [key("n", { ctrlKey: true, altKey: true }), undefined],
    [key("n", { ctrlKey: true, metaKey: true }), undefined],
    [key("n"), undefined],
    [key("e", { ctrlKey: true }), undefined],
    [key("b", { ctrlKey: true }), undefined],
    [key("i", { ctrlKey: true }), undefined],
    [key("[", { ctrlKey: true }), undefined],
    [key("k", { ctrlKey: true }), undefined],
  ])("%o resolves to %s", (event, expected) => {
    expect(commandForChord(event)).toBe(expected);
  });

  it("formats chords for the palette with Ctrl", () => {
    expect(["mod+N", "mod+,", "mod+[", "mod+shift+z", "mod++"].map(formatChord)).toEqual([
      "Ctrl+N", "Ctrl+,", "Ctrl+[", "Ctrl+Shift+z", "Ctrl++",
    ]);
  });

  it("parses the notation others reuse, and refuses a table's mistakes", () => {
    expect(parseChord("mod+shift+Z")).toEqual({ mod: true, shift: true, alt: false, key: "z" });
    expect(parseChord("mod++")).toEqual({ mod: true, shift: false, alt: false, key: "+" });
    expect(chordMatches("mod+shift+z", key("Z", { ctrlKey: true, shiftKey: true }))).toBe(true);
    expect(chordMatches("mod+shift+z", key("z", { ctrlKey: true }))).toBe(false);
    expect(chordMatches("alt+x", key("x", { altKey: true }))).toBe(true);
    expect(() => parseChord("mod+")).toThrow("names no key");
    expect(() => parseChord("hyper+k")).toThrow("unknown modifier");
  });

  it("the App's keydown handling prevents a resolved chord even when its command is unavailable", () => {
    const actions = recordingActions();
    const runCommand = (id: string) => dispatchCommand(id, () => context({ view: "settings" }), actions);
    const settingsChord = new KeyboardEvent("keydown", { key: ",", ctrlKey: true, cancelable: true });
    expect(handleChordKeydown(settingsChord, runCommand)).toBe(true);
    expect(settingsChord.defaultPrevented).toBe(true);
    const ownedChord = new KeyboardEvent("keydown", { key: "e", ctrlKey: true, cancelable: true });
    expect(handleChordKeydown(ownedChord, runCommand)).toBe(false);
    expect(ownedChord.defaultPrevented).toBe(false);
    const newEntry = new KeyboardEvent("keydown", { key: "n", ctrlKey: true, cancelable: true });
    handleChordKeydown(newEntry, runCommand);
    expect(actions.calls).toEqual([["newEntry"]]);
  });
});

describe("menu and dispatch", () => {
  it("maps the eight menu ids to known commands and ignores every other payload", () => {
    expect(Object.keys(MENU_COMMANDS)).toEqual([
      "new-entry", "settings", "go-reflect", "go-timeline", "go-nimbrel", "help-guide", "help-support", "check-updates",
    ]);
    for (const id of Object.values(MENU_COMMANDS)) expect(findCommand(id), id).toBeDefined();
    expect(commandForMenu("check-updates")).toBe("updates.check");
    for (const payload of ["Settings", "toString", "__proto__", "", 3, null, undefined]) {
      expect(commandForMenu(payload), String(payload)).toBeUndefined();
    }
  });

  it("runs an available command with a context built at the call, and nothing otherwise", () => {
    const actions = recordingActions();
    let view: CommandContext["view"] = "timeline";
    const build = vi.fn(() => context({ view }));
    expect(dispatchCommand("no.such", build, actions)).toBe(false);
    expect(build).not.toHaveBeenCalled();
    expect(dispatchCommand("go.timeline", build, actions)).toBe(false);
    view = "write";
    expect(dispatchCommand("go.timeline", build, actions)).toBe(true);
    expect(dispatchCommand("entry.delete", build, actions)).toBe(false);
    expect(actions.calls).toEqual([["go", "timeline"]]);
    expect(build).toHaveBeenCalledTimes(3);
  });

  it("runs for every source through one runner: the palette on its own snapshot, untested again", () => {
    const actions = recordingActions();
    // A snapshot on the Timeline, where "Go to Timeline" is unavailable.
    const run = commandRunner(actions, () => context({ view: "timeline" }));
    expect([run("go.timeline", "chord"), run("go.timeline", "menu"), run("no.such", "palette")]).toEqual([false, false, false]);
    expect(run("go.reflect", "menu")).toBe(true);
    // The palette drew its row from the snapshot it runs with; the runner does not ask again.
    expect(run("go.timeline", "palette")).toBe(true);
    expect(actions.calls).toEqual([["go", "reflection"], ["go", "timeline"]]);
  });
});

describe("commands handed to a view", () => {
  it("tells the runner whether a view on screen took the command, the first holding its id", () => {
    const actions = { ...recordingActions(), signalView: signalCommand };
    const run = commandRunner(actions, () => context({ view: "entry", editing: true }));
    expect(run("entry.delete", "palette")).toBe(false);
    const taken: string[] = [];
    const stopWrite = answerViewCommands(() => ({ "entry.read": () => taken.push("write:read") }));
    const stopEntry = answerViewCommands(() => ({ "entry.read": () => taken.push("entry:read"), "entry.delete": () => taken.push("entry:delete") }));
    expect([run("entry.read", "menu"), run("entry.delete", "palette"), run("entry.edit", "palette")]).toEqual([true, true, false]);
    // A signal sent by anyone else reaches the same tables.
    window.dispatchEvent(new CustomEvent(COMMAND_EVENT, { detail: "entry.delete" }));
    stopWrite();
    stopWrite();
    expect(run("entry.read", "menu")).toBe(true);
    stopEntry();
    expect(signalCommand("entry.read")).toBe(false);
    expect(taken).toEqual(["write:read", "entry:delete", "entry:delete", "entry:read"]);
    // Commands that do not go to a view run as before.
    expect(run("go.timeline", "menu")).toBe(true);
  });
});

describe("recents", () => {
  afterEach(() => {
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it.each([
    [null, []],
    ["", []],
    [JSON.stringify(["go.reflect", 3, "help.manual"]), ["go.reflect", "help.manual"]],
    [JSON.stringify({ a: "go.reflect" }), []],
    ["not json", []],
    [JSON.stringify(["a", "b", "c", "d", "e"]), ["a", "b", "c", "d", "e"]],
  ])("stored %j reads as %j", (stored, expected) => {
    if (stored !== null) localStorage.setItem(RECENTS_KEY, stored);
    expect(loadRecents()).toEqual(expected);
  });

  it("puts the newest first, without repeats, keeping three", () => {
    localStorage.setItem(RECENTS_KEY, JSON.stringify(["go.reflect", 3, "help.manual"]));
    rememberRecent("help.manual");
    expect(JSON.parse(localStorage.getItem(RECENTS_KEY)!)).toEqual(["help.manual", "go.reflect"]);
    for (const id of ["a", "b", "c", "b"]) rememberRecent(id);
    expect(loadRecents()).toEqual(["b", "c", "a"]);
  });

  it("a storage that refuses writes costs only the memory", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(() => rememberRecent("go.reflect")).not.toThrow();
    expect(loadRecents()).toEqual([]);
  });
});

describe("window events", () => {
  it("carries a signalled command id to listeners until they stop listening", () => {
    const seen: string[] = [];
    const stop = onCommandSignal((id) => seen.push(id));
    signalCommand("format.bold");
    window.dispatchEvent(new CustomEvent(COMMAND_EVENT, { detail: 42 }));
    stop();
    signalCommand("entry.delete");
    expect(seen).toEqual(["format.bold"]);
  });

  it("broadcasts the palette's state as the detail of its event", () => {
    const states: unknown[] = [];
    const listener = (event: Event) => states.push((event as CustomEvent).detail);
    window.addEventListener(PALETTE_EVENT, listener);
    broadcastPaletteOpen(true);
    broadcastPaletteOpen(false);
    window.removeEventListener(PALETTE_EVENT, listener);
    expect(states).toEqual([true, false]);
    expect([COMMAND_EVENT, PALETTE_EVENT, MENU_EVENT]).toEqual(["nimbrel:command", "nimbrel:palette", "nimbrel:menu"]);
  });
});
