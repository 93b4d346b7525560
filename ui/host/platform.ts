// Platform tests and the shortcut modifier. The interface only ever runs inside the desktop host
// on Linux, so the answers are fixed: the host's bridge is there, the platform is not Apple's,
// and the shortcut modifier is Ctrl.

export function isDesktopShell(): boolean {
  return true;
}

export function isApple(): boolean {
  return false;
}

export function chordPrefix(): string {
  return "ctrl+";
}

// Meta held with Ctrl is some other chord of the desktop's, not the interface's shortcut.
export function hasModKey(event: { ctrlKey: boolean; metaKey: boolean }): boolean {
  return event.ctrlKey && !event.metaKey;
}
