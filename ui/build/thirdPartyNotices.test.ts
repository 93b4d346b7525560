import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { buildNotices, shippedPackages } from "./thirdPartyNotices";

const folders: string[] = [];
afterEach(() => {
  for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
});

function fixture(packages: Record<string, object>, files: Record<string, string>): string {
  const root = mkdtempSync(join(tmpdir(), "nimbrel-notices-"));
  folders.push(root);
  writeFileSync(join(root, "package-lock.json"), JSON.stringify({ lockfileVersion: 3, packages: { "": {}, ...packages } }));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(join(root, path, ".."), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

describe("acknowledgements", () => {
  it("lists what ships for production, sorted, with each package's own licence files", () => {
    const root = fixture(
      {
        "node_modules/zeta": { version: "1.0.0", license: "MIT" },
        "node_modules/alpha": { version: "2.0.0", license: "(MIT OR Apache-2.0)" },
        "node_modules/alpha/node_modules/@scope/inner": { version: "0.1.0", license: "ISC" },
        "node_modules/vite": { version: "7.0.0", license: "MIT", dev: true },
        "node_modules/fsevents": { version: "2.0.0", license: "MIT", devOptional: true, optional: true },
        "node_modules/@types/trusted-types": { version: "2.0.7", license: "MIT", optional: true },
        "node_modules/not-installed": { version: "1.0.0", license: "MIT", optional: true },
      },
      {
        "node_modules/zeta/package.json": "{}",
        "node_modules/alpha/LICENSE-MIT": "MIT text",
        "node_modules/alpha/LICENSE-APACHE": "Apache text",
        "node_modules/alpha/node_modules/@scope/inner/licence.md": "# Heading\n\n```\ncode\n```\n",
        "node_modules/vite/LICENSE": "dev only",
        "node_modules/fsevents/LICENSE": "dev only",
        "node_modules/@types/trusted-types/LICENSE": "types only",
      },
    );
    expect(shippedPackages(root).map((pkg) => [pkg.name, pkg.version, pkg.licence, pkg.licenceTexts])).toEqual([
      ["@scope/inner", "0.1.0", "ISC", ["# Heading\n\n```\ncode\n```"]],
      ["alpha", "2.0.0", "(MIT OR Apache-2.0)", ["Apache text", "MIT text"]],
      ["zeta", "1.0.0", "MIT", []],
    ]);

    const text = buildNotices({ packageRoot: root });
    expect(text.startsWith("# Third-Party Notices\n")).toBe(true);
    expect(text).toContain("## zeta 1.0.0\n\nLicence: MIT\n\n*No licence file shipped with the package; see the project repository.*");
    // A licence that holds a fence of its own gets a longer one around it.
    expect(text).toContain("````text\n# Heading\n\n```\ncode\n```\n````");
    expect(text.indexOf("## alpha 2.0.0")).toBeLessThan(text.indexOf("## zeta"));
    expect(text).not.toMatch(/vite|fsevents|trusted-types|not-installed/);
  });

  it("reproduces the typeface's licence with the typeface paragraph, before the packages", () => {
    const root = fixture({}, { "font/OFL.txt": "SIL OPEN FONT LICENSE Version 1.1" });
    const text = buildNotices({ packageRoot: root, typefacePackage: join(root, "font") });
    expect(text).toMatch(/SIL Open Font License 1\.1[^]*```text\nSIL OPEN FONT LICENSE Version 1\.1\n```\n\n---\n$/);
  });

  it("says plainly when the lock file is missing or of an old form", () => {
    const missing = join(tmpdir(), "nimbrel-notices-none");
    expect(() => shippedPackages(missing)).toThrow(/cannot read .*package-lock\.json for the acknowledgements/);
    const root = mkdtempSync(join(tmpdir(), "nimbrel-notices-"));
    folders.push(root);
    writeFileSync(join(root, "package-lock.json"), JSON.stringify({ lockfileVersion: 1, dependencies: {} }));
    expect(() => shippedPackages(root)).toThrow('has no "packages" table');
  });
});
