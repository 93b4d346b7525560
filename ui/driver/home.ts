// The isolated user of one session: a fresh HOME with its own XDG folders, the program's seeded
// settings, and a link handler that records the addresses the program hands to the desktop
// instead of starting a browser.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const identifier = "com.pellaborough.nimbrel";

export interface UserHome {
  home: string;
  configHome: string;
  dataHome: string;
  cacheHome: string;
  runtimeDir: string;
  configDir: string;
  dataDir: string;
  openedLinksFile: string;
}

const createdHomes = new Set<string>();

// Outside a test run (a benchmark) nobody else removes the homes.
process.once("exit", () => {
  if (process.env.NIMBREL_E2E_KEEP_HOMES) return;
  for (const home of createdHomes) rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
});

export function prepareHome(reuse?: string): UserHome {
  const home = reuse ?? mkdtempSync(join(process.env.NIMBREL_E2E_RUN_DIR ?? tmpdir(), "nimbrel-e2e-"));
  if (!reuse) createdHomes.add(home);
  const layout: UserHome = {
    home,
    configHome: join(home, ".config"),
    dataHome: join(home, ".local", "share"),
    cacheHome: join(home, ".cache"),
    runtimeDir: join(home, ".runtime"),
    configDir: join(home, ".config", identifier),
    dataDir: join(home, ".local", "share", identifier),
    openedLinksFile: join(home, "opened-links.txt"),
  };
  for (const folder of [layout.configHome, layout.dataHome, layout.cacheHome, layout.runtimeDir]) {
    mkdirSync(folder, { recursive: true });
  }
  chmodSync(layout.runtimeDir, 0o700);
  installLinkRecorder(layout);
  return layout;
}

// The settings store's own layout: two-space indent, no final line feed.
export function seedSettings(layout: UserHome, settings: Record<string, unknown>): void {
  mkdirSync(layout.configDir, { recursive: true });
  writeFileSync(join(layout.configDir, "nimbrel.json"), JSON.stringify(settings, null, 2));
}

export function readOpenedLinks(layout: UserHome): string[] {
  if (!existsSync(layout.openedLinksFile)) return [];
  return readFileSync(layout.openedLinksFile, "utf8").split("\n").filter((line) => line !== "");
}

const recordedSchemes = ["http", "https", "mailto", "tel", "file"];

// The desktop's default-application lookup (mimeapps.list and .desktop files under the XDG
// folders) sends every link to this recorder, so a test sees exactly what the program opened.
function installLinkRecorder(layout: UserHome): void {
  const recorder = join(layout.home, "record-opened-link");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${layout.openedLinksFile}'\n`);
  chmodSync(recorder, 0o755);
  const applications = join(layout.dataHome, "applications");
  mkdirSync(applications, { recursive: true });
  const mimeTypes = recordedSchemes.map((scheme) => `x-scheme-handler/${scheme};`).join("");
  writeFileSync(
    join(applications, "nimbrel-e2e-link-recorder.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Link recorder",
      `Exec=${recorder} %u`,
      `MimeType=${mimeTypes}`,
      "NoDisplay=true",
      "",
    ].join("\n"),
  );
  const defaults = recordedSchemes.map((scheme) => `x-scheme-handler/${scheme}=nimbrel-e2e-link-recorder.desktop`);
  writeFileSync(join(layout.configHome, "mimeapps.list"), ["[Default Applications]", ...defaults, ""].join("\n"));
}
