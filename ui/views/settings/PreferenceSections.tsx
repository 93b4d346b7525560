// The sections of the Settings page that show preferences, drawn from the values the page's
// preference hook holds.
import type { SetPreference, SettingsPreferences } from "./preferenceRows";
import { Section, Toggle } from "./settingsParts";

export interface PreferenceSectionProps {
  preferences: SettingsPreferences;
  setPreference: SetPreference;
}

type SwitchName = {
  [K in keyof SettingsPreferences]: SettingsPreferences[K] extends boolean ? K : never;
}[keyof SettingsPreferences];

function PreferenceToggle(props: PreferenceSectionProps & { label: string; name: SwitchName }) {
  const { label, name, preferences, setPreference } = props;
  return <Toggle label={label} checked={preferences[name]} onChange={(on) => setPreference(name, on)} />;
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
      <PreferenceToggle label="Show the new-entry button" name="pen" {...props} />
      <p className="settings-section__hint">
        {"The floating pen on the Timeline, Nimbrel, Reflect and Settings screens. Switch it off for a bare interface — File ▸ New Entry (" +
          "Ctrl+N" +
          ") always works."}
      </p>
    </Section>
  );
}

export function WritingSection(props: PreferenceSectionProps) {
  return (
    <Section id="writing" title="Writing">
      <PreferenceToggle label="Write italics with underscores" name="underscoreItalics" {...props} />
      <p className="settings-section__hint">
        {"The italic command writes _like this_ instead of *like this*. " +
          "Both notations always read as italics, and toggling italics off removes whichever marker the text wears."}
      </p>
      <PreferenceToggle label="Read footnotes traditionally" name="traditionalNotes" {...props} />
      <p className="settings-section__hint">
        Responses and notes read as numbered footnotes — small raised references in the text, the notes listed at
        the foot of the entry. Switched off, each note sits under its own sentence wearing its date. The file is
        identical either way.
      </p>
    </Section>
  );
}

export function ReplaySection(props: PreferenceSectionProps) {
  return (
    <Section id="replay" title="Replay">
      <PreferenceToggle label="Record writing process" name="recordReplay" {...props} />
      <p className="settings-section__hint">
        Capture keystrokes, pauses, and revisions while you write so you can watch entries unfold later. Replays live
        in your journal folder and never leave your device.
      </p>
    </Section>
  );
}

export function ReflectSection(props: PreferenceSectionProps) {
  return (
    <Section id="reflect" title="Reflect">
      <PreferenceToggle label="Respond to highlights and notes" name="reflectEngagement" {...props} />
      <p className="settings-section__hint">
        {"Show the highlight, show-less, and note controls on Reflect, and let what it surfaces adapt to them. Not for everyone — switch off and the controls disappear, nothing is counted, and only your highlights (==marked text== in the entries themselves) keep their gentle weight. Feedback you've already given stays untouched in your journal folder, waiting if you ever switch back on."}
      </p>
    </Section>
  );
}
