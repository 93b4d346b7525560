import { useEffect, useRef } from "react";
import { holdModal } from "../../host/modalLayer";
import { writePreference } from "../../preferences/preferences";
import { setPreference } from "../../preferences/registry";

export const ONBOARDED_REPLAY_KEY = "nimbrel:onboarded-replay";

export interface ReplayOnboardingProps {
  onDone: () => void;
}

// Without local storage the card only comes back next time; the choice still closes it.
function storeChoice(record: boolean): void {
  setPreference("recordReplay", record);
  writePreference(ONBOARDED_REPLAY_KEY, "1");
}

/**
 * The first-run card that asks whether the act of writing may be recorded at all. It holds the
 * page until it is answered: Tab cycles its two buttons and nothing behind it takes a key or a click.
 */
export function ReplayOnboarding({ onDone }: ReplayOnboardingProps) {
  const layerRef = useRef<HTMLDivElement>(null);
  useEffect(() => (layerRef.current ? holdModal(layerRef.current) : undefined), []);
  const choose = (record: boolean): void => {
    storeChoice(record);
    onDone();
  };
  return (
    <div ref={layerRef} className="onboarding-replay scroll-hidden">
      <div className="onboarding-replay__card" role="dialog" aria-modal="true" aria-labelledby="onboarding-replay-title">
        <h2 id="onboarding-replay-title" className="onboarding-replay__title">
          Watch yourself write
        </h2>
        <p className="onboarding-replay__body">
          Nimbrel can keep the act of writing, not just the result — every keystroke, pause, and correction, with its
          original timing. Later, you can watch an entry unfold again, exactly as it was written. That's the only reason
          it records, and nothing has been recorded yet.
        </p>
        <p className="onboarding-replay__body">
          Replays are plain files stored beside your entries, in your journal folder. Like everything you write here,
          they never leave your device: no account, no server, nothing sent anywhere. One honest note — a replay
          remembers what you typed, including words you later deleted, so it is as private as the journal itself.
        </p>
        <p className="onboarding-replay__body">
          You can change your mind any time in Settings, and delete any entry's replays from the entry's ⋯ menu.
        </p>
        <div className="onboarding-replay__actions">
          <button type="button" className="onboarding-replay__btn onboarding-replay__btn--primary" onClick={() => choose(true)}>
            Yes, record
          </button>
          <button type="button" className="onboarding-replay__btn" onClick={() => choose(false)}>
            No, don't record
          </button>
        </div>
      </div>
    </div>
  );
}
