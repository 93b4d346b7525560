import manualText from "./manual.md?raw";
import captureGuideText from "./captureGuide.md?raw";
import eulaText from "./eula.md?raw";
import privacyText from "./privacy.md?raw";
import { NOTICES_TEXT } from "virtual:nimbrel-notices";

// The program's only help: five Markdown documents compiled into the interface. The
// acknowledgements are generated at build time from what the interface actually ships.

export const MANUAL_TEXT: string = manualText;
export const CAPTURE_GUIDE_TEXT: string = captureGuideText;
export const EULA_TEXT: string = eulaText;
export const PRIVACY_TEXT: string = privacyText;
export { NOTICES_TEXT };

export type HelpDocId = "manual" | "capture" | "eula" | "privacy" | "notices";

export interface HelpDoc {
  title: string;
  body: string;
}

export const DOCS: Readonly<Record<HelpDocId, HelpDoc>> = Object.freeze({
  manual: { title: "User guide", body: MANUAL_TEXT },
  capture: { title: "Capture from your phone", body: CAPTURE_GUIDE_TEXT },
  eula: { title: "Licence agreement", body: EULA_TEXT },
  privacy: { title: "Privacy policy", body: PRIVACY_TEXT },
  notices: { title: "Acknowledgements", body: NOTICES_TEXT },
});

export function isHelpDocId(value: unknown): value is HelpDocId {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(DOCS, value);
}
