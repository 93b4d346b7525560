// Everything the App root shows besides the setup screen, each in its own module fetched when
// first needed: a fresh start parses only what its first screen draws. The Write view (and the
// editor with it) is fetched while a journal opens, and the journal is shown once it is there. Once a
// journal is open the rest is fetched in the background (`preloadScreens`), so that every later
// view appears at once, as it did when all of them came with the first module.
import { lazyView } from "./lazyView";

export const Write = lazyView(() => import("../views/write/WriteView").then((module) => module.WriteView));
export const Timeline = lazyView(() => import("../views/timeline/TimelineView").then((module) => module.TimelineView));
export const Rediscovery = lazyView(() => import("../views/rediscovery/NimbrelView").then((module) => module.NimbrelView));
export const Entry = lazyView(() => import("../views/entry/EntryView").then((module) => module.EntryView));
export const Reflect = lazyView(() => import("../views/reflect/ReflectView").then((module) => module.ReflectView));
export const Replay = lazyView(() => import("../views/replay/ReplayView").then((module) => module.ReplayView));
export const Onboarding = lazyView(() => import("../views/replay/ReplayOnboarding").then((module) => module.ReplayOnboarding));
export const Settings = lazyView(() => import("../views/settings/SettingsView").then((module) => module.SettingsView));
export const Palette = lazyView(() => import("../commands/Prompter").then((module) => module.Prompter));
export const Documents = lazyView(() => import("../commands/DocOverlay").then((module) => module.DocOverlay));

// The reflection's building, needed only once a journal is open.
export const loadReflection = () => import("../reflect/reflection");

export async function onboardedReplayKey(): Promise<string> {
  return (await import("../views/replay/ReplayOnboarding")).ONBOARDED_REPLAY_KEY;
}

// One module after another, so that the background fetching never crowds the view on screen.
export async function preloadScreens(): Promise<void> {
  for (const screen of [Palette, Timeline, Entry, Reflect, Settings, Rediscovery, Replay, Documents, Onboarding]) {
    await screen.preload();
  }
  await loadReflection().catch((error: unknown) => console.error("[start] could not load a view ahead", error));
}
