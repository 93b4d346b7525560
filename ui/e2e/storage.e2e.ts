// The storage layer in the real engine against the real host: the same cases as the Node suite
// give the same answers, the folder settings reach "nimbrel.json", and a first start shows the
// folder-setup screen.
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { runStorageCase, STORAGE_CASES } from "../host/testing/storageCases";
import type { StorageCase } from "../host/testing/storageCases";
import { inPage, openPage, startNimbrel, waitUntil } from "../driver/nimbrel";
import type { NimbrelSession } from "../driver/nimbrel";

const SEEDED_JOURNAL = "/home/someone/Seeded Journal";

describe("storage in the real engine", () => {
  let session: NimbrelSession;

  beforeAll(async () => {
    session = await startNimbrel({
      page: "driver/harness.html",
      settings: { rootPath: SEEDED_JOURNAL, unknownMember: { kept: true } },
    });
  });

  afterAll(async () => {
    await session?.stop();
  });

  it.each(STORAGE_CASES.map((storageCase) => [storageCase.title, storageCase] as const))(
    "%s",
    async (_title, storageCase) => {
      const root = await mkdtemp(join(session.home, "journal-"));
      try {
        const outcome = await inPage(
          session,
          `async (load, storageCase, rootPath) => {
            const modules = {
              storage: await load("host/storage.ts"),
              hostFs: await load("host/hostFs.ts"),
            };
            return (${runStorageCase.toString()})(modules, rootPath, storageCase);
          }`,
          storageCase satisfies StorageCase,
          root,
        );
        expect(outcome).toEqual(storageCase.expected);
      } finally {
        await rm(root, { recursive: true, force: true });
      }
    },
  );

  it("the seeded journal folder loads, and folder changes are in the file at once", async () => {
    const outcome = await inPage<{ root: unknown; capture: unknown }>(
      session,
      `async (load) => {
        const folders = await load("host/folders.ts");
        const storage = await load("host/storage.ts");
        const root = await folders.loadRootFolder();
        await folders.saveCaptureFolder(storage.desktopHandle("/home/someone/Capture"));
        const capture = await folders.loadCaptureFolder();
        return { root, capture };
      }`,
    );
    expect(outcome.root).toEqual({ kind: "desktop", dir: { path: SEEDED_JOURNAL } });
    expect(outcome.capture).toEqual({ kind: "desktop", dir: { path: "/home/someone/Capture" } });
    const settingsFile = join(session.configDir, "nimbrel.json");
    expect(JSON.parse(await readFile(settingsFile, "utf8"))).toEqual({
      rootPath: SEEDED_JOURNAL,
      capturePath: "/home/someone/Capture",
      unknownMember: { kept: true },
    });

    const cleared = await inPage(
      session,
      `async (load) => {
        const folders = await load("host/folders.ts");
        await folders.clearCaptureFolder();
        return folders.loadCaptureFolder();
      }`,
    );
    expect(cleared).toBeNull();
    const text = await readFile(settingsFile, "utf8");
    expect(JSON.parse(text)).toEqual({ rootPath: SEEDED_JOURNAL, unknownMember: { kept: true } });
    expect(text).toContain(`\n  "rootPath": ${JSON.stringify(SEEDED_JOURNAL)}`);
    expect(text.endsWith("}")).toBe(true);
  });
});

describe("the first start", () => {
  let session: NimbrelSession;

  beforeAll(async () => {
    session = await startNimbrel();
  });

  afterAll(async () => {
    await session?.stop();
  });

  it("shows the folder-setup screen with its texts when no journal folder is known", async () => {
    await openPage(session, "index.html");
    const texts = await waitUntil(
      async () =>
        (await session.driver.executeScript<string[] | null>(`
          const inner = document.querySelector(".folder-setup.scroll-hidden > .folder-setup__inner");
          if (!inner) return null;
          return Array.from(inner.children).map((child) => child.className + "|" + child.textContent);
        `)) ?? undefined,
      "the folder-setup screen",
    );
    expect(texts).toEqual([
      "folder-setup__logo|N",
      "folder-setup__title|Nimbrel",
      "folder-setup__description|Nimbrel saves your journal as plain Markdown files in a folder you choose — stored in iCloud Drive, on your device, or wherever you like.",
      "folder-setup__description|Your data never touches our servers.",
      "folder-setup__button|Select Nimbrel folder",
    ]);
  });
});
