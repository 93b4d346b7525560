// The window events between modules, gathered for the App root. The receivers below the command
// layer import the names from where they are defined.
export { COMMAND_EVENT, MENU_EVENT, PALETTE_EVENT, broadcastPaletteOpen, onCommandSignal, signalCommand } from "../host/windowEvents";
export { NEW_ENTRY_BUTTON_EVENT, NOTES_VIEW_EVENT, PREFS_CHANGED_EVENT } from "../preferences/preferences";
