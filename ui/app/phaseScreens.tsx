// The screens shown before a journal is open: the loading screen and the index-error screen.
import { SetupFrame } from "../views/setup/SetupFrame";

export function LoadingScreen() {
  return (
    <div className="app-loading">
      <div className="app-loading__logo">N</div>
    </div>
  );
}

export function IndexErrorScreen({ onRetry }: { onRetry: () => void }) {
  return (
    <SetupFrame>
      <p className="folder-setup__description">
        Your journal&apos;s index couldn&apos;t be read just now. Your entries are safe — but opening anyway could save
        an index that forgets them, so Nimbrel is waiting instead.
      </p>
      <p className="folder-setup__description">
        If the folder lives in iCloud Drive, give it a moment to finish downloading, then try again.
      </p>
      <button type="button" className="folder-setup__button" onClick={onRetry}>
        Try again
      </button>
    </SetupFrame>
  );
}
