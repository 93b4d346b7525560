// The last section of Settings: the program and its version, the reference documents, the support
// address, where the log lies, and the update check the user asks for.
import { useCallback, useEffect, useRef, useState } from "react";
import { useMounted } from "../../react/useMounted";
import {
  APP_NAME,
  APP_VERSION,
  SUPPORT_EMAIL,
  checkForUpdates,
  type UpdateCheckResult,
} from "./updateCheck";

// The host keeps its log under the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share), in the folder named after the program's identifier.
export const LOG_FOLDER = "~/.local/share/com.pellaborough.nimbrel/logs";

const COPIED_MS = 2000;

const DOCUMENTS: ReadonlyArray<readonly [label: string, doc: string]> = [
  ["User guide", "manual"],
  ["Licence agreement", "eula"],
  ["Privacy policy", "privacy"],
  ["Acknowledgements", "notices"],
];

// The last request counter value served. It outlives the section, so coming back to Settings
// with an unchanged counter runs no second check; it starts at the counter's own start, 0.
let lastServedNonce = 0;

/** Test seam: forget which request was served, as at program start. */
export function resetServedUpdateRequest(): void {
  lastServedNonce = 0;
}

export interface AboutSectionProps {
  onShowDoc: (doc: string) => void;
  updateCheckNonce: number;
}

type Copied = "url" | "email" | null;

export function AboutSection({ onShowDoc, updateCheckNonce }: AboutSectionProps) {
  const [copied, setCopied] = useState<Copied>(null);
  const [running, setRunning] = useState(0);
  const [result, setResult] = useState<UpdateCheckResult | null>(null);
  const latestCheck = useRef(0);
  const mounted = useMounted();
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    return () => {
      if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
      copiedTimer.current = null;
    };
  }, []);

  const runCheck = useCallback(async () => {
    // Checks may overlap (a new request while one runs): the button stays disabled until the
    // last of them ends, and only the latest one started may show its result.
    const ticket = ++latestCheck.current;
    setRunning((count) => count + 1);
    setResult(null);
    const outcome = await checkForUpdates();
    if (!mounted()) return;
    setRunning((count) => count - 1);
    if (ticket === latestCheck.current) setResult(outcome);
  }, [mounted]);

  useEffect(() => {
    if (updateCheckNonce === lastServedNonce) return;
    lastServedNonce = updateCheckNonce;
    // Started outside the effect: the check's own state changes then come in like its result does.
    queueMicrotask(() => void runCheck());
  }, [updateCheckNonce, runCheck]);

  const copy = useCallback(async (which: "url" | "email", text: string) => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return;
    }
    if (!mounted()) return;
    // A second copy starts the two seconds afresh instead of being cut short by the first's timer.
    if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    setCopied(which);
    copiedTimer.current = setTimeout(() => {
      copiedTimer.current = null;
      setCopied(null);
    }, COPIED_MS);
  }, [mounted]);

  const checking = running > 0;

  return (
    <section className="settings-section">
      <h2 className="settings-section__title">About</h2>
      <p className="settings-section__value">
        {APP_NAME} {APP_VERSION}
      </p>
      <div className="about-actions">
        {DOCUMENTS.map(([label, doc]) => (
          <button key={doc} type="button" className="settings-section__btn" onClick={() => onShowDoc(doc)}>
            {label}
          </button>
        ))}
      </div>
      <div className="about-actions">
        <button type="button" className="settings-section__btn" disabled={checking} onClick={() => void runCheck()}>
          {checking ? "Checking…" : "Check for updates"}
        </button>
      </div>
      {result && <UpdateResultLine result={result} copied={copied === "url"} onCopy={(url) => void copy("url", url)} />}
      <p className="settings-section__detail settings-section__space--4">
        Something feels off? Email <code className="settings-section__code">{SUPPORT_EMAIL}</code>{" "}
        <button
          type="button"
          className="settings-section__btn settings-section__btn--inline"
          onClick={() => void copy("email", SUPPORT_EMAIL)}
        >
          {copied === "email" ? "Copied!" : "Copy address"}
        </button>
      </p>
      <p className="settings-section__detail">
        A diagnostic log is kept privately on this computer at <code className="settings-section__code">{LOG_FOLDER}</code>{" "}
        — attaching it to a support email helps enormously. It never leaves your machine on its own.
      </p>
      <p className="settings-section__detail settings-section__space--3">
        Set in the iA Writer Duo typeface (SIL Open Font License).
      </p>
    </section>
  );
}

function UpdateResultLine({
  result,
  copied,
  onCopy,
}: {
  result: UpdateCheckResult;
  copied: boolean;
  onCopy: (url: string) => void;
}) {
  if (result.state === "current") return <p className="settings-section__detail">You're on the latest version.</p>;
  if (result.state === "error") return <p className="settings-section__detail">{result.message}. Try again later.</p>;
  return (
    <p className="settings-section__detail">
      Version {result.version} is available — download it at <code className="settings-section__code">{result.url}</code>{" "}
      <button
        type="button"
        className="settings-section__btn settings-section__btn--inline"
        onClick={() => onCopy(result.url)}
      >
        {copied ? "Copied!" : "Copy link"}
      </button>
    </p>
  );
}
