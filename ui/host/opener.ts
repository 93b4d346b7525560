// Hands an address to the desktop's own handler. The interface does this itself, rather than
// leaving a modified click to the host's page script, so that a refusal (an address the host will
// not pass on) reaches the view that asked instead of vanishing.
import { invoke } from "./bridge";
import { shownName } from "./storage";

const OPENABLE_PROTOCOLS = new Set(["http:", "https:", "mailto:", "tel:"]);

export async function openAddress(href: string): Promise<void> {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    throw new Error(`${shownName(href)} is not an address`);
  }
  if (!OPENABLE_PROTOCOLS.has(url.protocol)) throw new Error(`${shownName(href)} is not a web, mail or phone address`);
  await invoke("plugin:opener|open_url", { url: url.href });
}
