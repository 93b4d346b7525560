// The sections of the Settings page that show preferences, drawn from the values the page's
// preference hook holds.
import type { ReactNode } from "react";
import type { SetPreference, SettingsPreferences } from "./preferenceRows";
import { Section, Toggle } from "./settingsParts";

export interface PreferenceSectionProps {
  preferences: SettingsPreferences;
  setPreference: SetPreference;
}

type SwitchName = {
  [K in keyof SettingsPreferences]: SettingsPreferences[K] extends boolean ? K : never;
}[keyof SettingsPreferences];

// Every switch of the page says beneath it what it does.
function PreferenceToggle(props: PreferenceSectionProps & { label: string; name: SwitchName; children: ReactNode }) {
  const { label, name, preferences, setPreference, children } = props;
  return (
    <>
      <Toggle label={label} checked={preferences[name]} onChange={(on) => setPreference(name, on)} />
      <p className="settings-section__hint">{children}</p>
    </>
  );
}

const APPEARANCES: ReadonlyArray<readonly [value: string, label: string]> = [
  ["light", "Light"],
  ["dark", "Dark"],
  ["system", "System"],
];

export function AppearanceSection(props: PreferenceSectionProps) {
  const { preferences, setPreference } = props;
  return (
    <Section id="appearance" title="Appearance">
      <div className="appearance-toggle">
        {APPEARANCES.map(([value, label]) => (
          <button
            key={value}
            type="button"
            className={"appearance-toggle__btn" + (preferences.appearance === value ? " appearance-toggle__btn--active" : "")}
            onClick={() => setPreference("appearance", value)}
          >
            {label}
          </button>
        ))}
      </div>
      <PreferenceToggle label="Show the new-entry button" name="pen" {...props}>
        {"The floating pen on the Timeline, Nimbrel, Reflect and Settings screens. Switch it off for a bare interface — File ▸ New Entry (" +
          "Ctrl+N" +
          ") always works."}
      </PreferenceToggle>
    </Section>
  );
}

export function WritingSection(props: PreferenceSectionProps) {
  return (
    <Section id="writing" title="Writing">
      <PreferenceToggle label="Write italics with underscores" name="underscoreItalics" {...props}>
        {"The italic command writes _like this_ instead of *like this*. " +
          "Both notations always read as italics, and toggling italics off removes whichever marker the text wears."}
      </PreferenceToggle>
      <PreferenceToggle label="Read footnotes traditionally" name="traditionalNotes" {...props}>
        Responses and notes read as numbered footnotes — small raised references in the text, the notes listed at
        the foot of the entry. Switched off, each note sits under its own sentence wearing its date. The file is
        identical either way.
      </PreferenceToggle>
    </Section>
  );
}

export function ReplaySection(props: PreferenceSectionProps) {
  return (
    <Section id="replay" title="Replay">
      <PreferenceToggle label="Record writing process" name="recordReplay" {...props}>
        Capture keystrokes, pauses, and revisions while you write so you can watch entries unfold later. Replays live
        in your journal folder and never leave your device.
      </PreferenceToggle>
    </Section>
  );
}

export function ReflectSection(props: PreferenceSectionProps) {
  return (
    <Section id="reflect" title="Reflect">
      <PreferenceToggle label="Respond to highlights and notes" name="reflectEngagement" {...props}>
        {"Show the highlight, show-less, and note controls on Reflect, and let what it surfaces adapt to them. Not for everyone — switch off and the controls disappear, nothing is counted, and only your highlights (==marked text== in the entries themselves) keep their gentle weight. Feedback you've already given stays untouched in your journal folder, waiting if you ever switch back on."}
      </PreferenceToggle>
    </Section>
  );
}
