// The update check: the one request the program ever sends over the network, made only when the
// user asks. It fetches a small JSON document from the update feed and compares its version with
// this one; nothing is downloaded, the download address is only shown.

export const APP_NAME = "Nimbrel";
// The program's version, given to the interface's build by the host's (ui/build/programVersion.ts),
// so the About section and the host's application context report the same.
export const APP_VERSION: string = import.meta.env.VITE_NIMBREL_VERSION;
export const SUPPORT_EMAIL = "support@nimbrel.app";

// The feed's origin is one build setting (NIMBREL_UPDATE_FEED_ORIGIN in CMake), handed to the
// interface's build and to the page policy's connect-src alike, so the two cannot disagree. An
// interface built without it has no feed, and the check says the server cannot be reached.
const FEED_ORIGIN: string = import.meta.env.VITE_NIMBREL_UPDATE_FEED_ORIGIN ?? "";
export const UPDATE_FEED_PATH = "/nimbrel/latest.json";
export const UPDATE_FEED_URL = FEED_ORIGIN === "" ? "" : FEED_ORIGIN.replace(/\/+$/, "") + UPDATE_FEED_PATH;

export interface UpdateInfo {
  version: string;
  url: string;
  notes?: string;
}

export type UpdateCheckResult =
  | { state: "update"; version: string; url: string; notes?: string }
  | { state: "current" }
  | { state: "error"; message: string };

// Digits, then any groups of a dot and digits; anything may follow ("1.0.11-beta" passes).
const VERSION_START = /^\d+(?:\.\d+)*/;

export function parseUpdateInfo(value: unknown): UpdateInfo | undefined {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return undefined;
  const record = value as Record<string, unknown>;
  const { version, url, notes } = record;
  if (typeof version !== "string" || !VERSION_START.test(version)) return undefined;
  if (typeof url !== "string" || !url.startsWith("https://")) return undefined;
  const info: UpdateInfo = { version, url };
  if (typeof notes === "string") info.notes = notes;
  return info;
}

function versionParts(version: string): number[] {
  return version.split(".").map((part) => {
    const digits = /^\d+/.exec(part);
    return digits ? Number.parseInt(digits[0], 10) : 0;
  });
}

/** -1, 0 or 1 as `a` is older than, the same as or newer than `b`; missing parts count as 0. */
export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  const left = versionParts(a);
  const right = versionParts(b);
  const length = Math.max(left.length, right.length);
  for (let at = 0; at < length; at++) {
    const x = left[at] ?? 0;
    const y = right[at] ?? 0;
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}

export interface UpdateCheckOptions {
  feedUrl?: string;
  fetch?: typeof fetch;
}

const UNREACHABLE = "Could not reach the update server";

/** Never throws: every failure becomes an "error" result with the text the About section shows. */
export async function checkForUpdates(
  current: string = APP_VERSION,
  options: UpdateCheckOptions = {},
): Promise<UpdateCheckResult> {
  const feedUrl = options.feedUrl ?? UPDATE_FEED_URL;
  const send = options.fetch ?? globalThis.fetch.bind(globalThis);
  try {
    if (feedUrl === "") throw new Error("no update feed in this build");
    const response = await send(feedUrl, { method: "GET", cache: "no-store" });
    if (!response.ok) return { state: "error", message: `Server responded ${response.status}` };
    const info = parseUpdateInfo(await response.json());
    if (!info) return { state: "error", message: "Malformed update information" };
    if (compareVersions(info.version, current) > 0) {
      const update: UpdateCheckResult = { state: "update", version: info.version, url: info.url };
      if (info.notes !== undefined) update.notes = info.notes;
      return update;
    }
    return { state: "current" };
  } catch {
    return { state: "error", message: UNREACHABLE };
  }
}
