// One folder per end-to-end run holds every session's HOME; it goes when the run ends (set
// NIMBREL_E2E_KEEP_HOMES to keep it for a look).
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export default function setup(): () => void {
  const runDir = mkdtempSync(join(tmpdir(), "nimbrel-e2e-run-"));
  process.env.NIMBREL_E2E_RUN_DIR = runDir;
  return () => {
    if (process.env.NIMBREL_E2E_KEEP_HOMES) console.log(`end-to-end homes kept in ${runDir}`);
    // A web process that has not quite gone may still be writing its shader cache under a home.
    else rmSync(runDir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  };
}
