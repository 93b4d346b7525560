import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

// Builds the acknowledgements document at build time from what the interface actually ships:
// every package the lock file installs for production (development-only packages are left out,
// and so are type packages, which hold no code), each with its licence expression from the lock
// file and the licence files the package itself carries. Nothing here is typed by hand.

export const NOTICES_MODULE_ID = "virtual:nimbrel-notices";
const RESOLVED_ID = `\0${NOTICES_MODULE_ID}`;

interface LockPackage {
  version?: string;
  license?: string;
  dev?: boolean;
  devOptional?: boolean;
  link?: boolean;
}

interface LockFile {
  packages?: Record<string, LockPackage>;
}

export interface ShippedPackage {
  name: string;
  version: string;
  licence: string;
  /** The texts of the package's own licence files, in file-name order. */
  licenceTexts: string[];
}

export interface NoticesSources {
  /** The folder holding package-lock.json and node_modules. */
  packageRoot: string;
  /** The folder of the typeface's package, whose licence is reproduced with the typeface. */
  typefacePackage?: string;
}

const LICENCE_FILE = /^(licen[cs]e|copying|ofl)([.\-_].*)?$/i;

function licenceTexts(folder: string): string[] {
  let names: string[];
  try {
    names = readdirSync(folder);
  } catch {
    return [];
  }
  return names
    .filter((name) => LICENCE_FILE.test(name) && statSync(join(folder, name)).isFile())
    .sort()
    .map((name) => readFileSync(join(folder, name), "utf8").replace(/\r\n?/g, "\n").trim());
}

// The installed name of a lock entry: the part after its last "node_modules/".
function packageName(lockPath: string): string {
  const at = lockPath.lastIndexOf("node_modules/");
  return lockPath.slice(at + "node_modules/".length);
}

export function shippedPackages(packageRoot: string): ShippedPackage[] {
  const lockPath = join(packageRoot, "package-lock.json");
  let lock: LockFile;
  try {
    lock = JSON.parse(readFileSync(lockPath, "utf8")) as LockFile;
  } catch (error) {
    throw new Error(`cannot read ${lockPath} for the acknowledgements: ${(error as Error).message}`);
  }
  if (!lock.packages || typeof lock.packages !== "object") {
    throw new Error(`${lockPath} has no "packages" table (a lock file of version 2 or later is needed)`);
  }
  const shipped: ShippedPackage[] = [];
  for (const [path, entry] of Object.entries(lock.packages)) {
    if (!path.includes("node_modules/") || entry.dev || entry.devOptional || entry.link) continue;
    const name = packageName(path);
    if (name.startsWith("@types/")) continue;
    const folder = join(packageRoot, path);
    // An optional package the platform did not install does not ship.
    if (!existsSync(folder)) continue;
    shipped.push({
      name,
      version: entry.version ?? "unknown",
      licence: entry.license ?? "unknown",
      licenceTexts: licenceTexts(folder),
    });
  }
  return shipped.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : a.version < b.version ? -1 : 1));
}

// A fence longer than any run of backticks in the text, so no licence can close its block early.
function fenced(text: string): string {
  const longestRun = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = "`".repeat(Math.max(3, longestRun + 1));
  return `${fence}text\n${text}\n${fence}`;
}

export function noticesMarkdown(packages: readonly ShippedPackage[], typefaceLicence?: string): string {
  const parts: string[] = [
    "# Third-Party Notices",
    "Nimbrel is built on the open-source software listed below. Each package is used under its own " +
      "licence, and each licence is reproduced here as it requires.",
    "The desktop host is a native program that uses the system's own GTK and WebKitGTK libraries and " +
      "what they depend on; their notices come with the operating system's packages and are not " +
      "repeated here.",
    "The typeface is iA Writer Duo, used under the SIL Open Font License 1.1. It is derived from IBM Plex Mono.",
  ];
  if (typefaceLicence) parts.push(fenced(typefaceLicence));
  parts.push("---");
  for (const pkg of packages) {
    parts.push(`## ${pkg.name} ${pkg.version}`, `Licence: ${pkg.licence}`);
    if (pkg.licenceTexts.length === 0) {
      parts.push("*No licence file shipped with the package; see the project repository.*");
    } else {
      for (const text of pkg.licenceTexts) parts.push(fenced(text));
    }
  }
  return `${parts.join("\n\n")}\n`;
}

export function buildNotices({ packageRoot, typefacePackage }: NoticesSources): string {
  const typefaceLicence = typefacePackage ? licenceTexts(typefacePackage).join("\n\n") || undefined : undefined;
  return noticesMarkdown(shippedPackages(packageRoot), typefaceLicence);
}

/** Serves the acknowledgements as the module "virtual:nimbrel-notices" exporting NOTICES_TEXT. */
export function thirdPartyNotices(packageRoot: string = fileURLToPath(new URL("../", import.meta.url))): Plugin {
  return {
    name: "nimbrel-third-party-notices",
    resolveId(id) {
      return id === NOTICES_MODULE_ID ? RESOLVED_ID : undefined;
    },
    load(id) {
      if (id !== RESOLVED_ID) return undefined;
      this.addWatchFile(join(packageRoot, "package-lock.json"));
      const text = buildNotices({
        packageRoot,
        typefacePackage: join(packageRoot, "node_modules", "@fontsource", "ia-writer-duo"),
      });
      return `export const NOTICES_TEXT = ${JSON.stringify(text)};\n`;
    },
  };
}
