// The App root's phases: what it shows before a journal is open, and once it is.
export type AppPhase = "loading" | "setup" | "index-error" | "ready";
