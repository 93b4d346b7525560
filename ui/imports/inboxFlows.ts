// The Settings page's inbox operations, as plain functions over the page's context.
import { pickFolder, saveCaptureFolder } from "../host/folders";
import type { DirHandle } from "../host/storage";
import { readIndex } from "../journal/journalIndex";
import { errorMessage, type ImportFlowContext } from "./flowContext";
import { captureFolderRefusal, largeNoteMessage, type InboxSweepResult } from "./inbox";
import { sweepJournalInbox } from "./journalFlows";

export const CAPTURE_UNREADABLE_SUFFIX =
  " The capture folder couldn’t be read — is it still syncing, or does it need permission again?";

export function sweepStatusText(result: InboxSweepResult): string {
  const captureSuffix = result.captureProblem
    ? ` ${result.captureProblem}`
    : result.captureUnavailable
      ? CAPTURE_UNREADABLE_SUFFIX
      : "";
  const large = result.tooLarge.length > 0 ? ` ${largeNoteMessage(result.tooLarge)}` : "";
  const suffix = `${large}${captureSuffix}`;
  if (result.inboxProblem) return `${result.inboxProblem}${suffix}`;
  if (result.imported === 0 && result.skipped === 0 && result.deferred === 0) {
    return result.tooLarge.length > 0 ? suffix.trimStart() : `The inbox is empty.${suffix}`;
  }
  const parts = [`${result.imported} imported`];
  if (result.skipped > 0) parts.push(`${result.skipped} already in the journal`);
  if (result.deferred > 0) parts.push(`${result.deferred} left for next time (empty or still syncing)`);
  return `Done — ${parts.join(", ")}.${suffix}`;
}

/** "Sweep inbox now": reports into the inbox status line. */
export async function sweepInboxNow(context: ImportFlowContext): Promise<void> {
  const { root, busy, status, updateIndex, reload } = context;
  busy(true);
  status("Sweeping inbox…");
  try {
    const result = await sweepJournalInbox({ root, readLatest: () => readIndex(root), updateIndex, reload });
    status(sweepStatusText(result));
  } catch (error) {
    status(`Sweep failed: ${errorMessage(error)}`);
  } finally {
    busy(false);
  }
}

export interface CaptureFolderContext {
  root: DirHandle;
  status: (text: string) => void;
  /** Takes the newly saved capture folder into the page's state. */
  setCaptureFolder: (folder: DirHandle) => void;
}

/**
 * "Choose a capture folder…": a folder inside the journal is refused with a message and not
 * saved. Chooser and settings-store failures are not reported, as for the other folder choices.
 */
export async function chooseCaptureFolder(context: CaptureFolderContext): Promise<void> {
  let folder: DirHandle | null;
  try {
    folder = await pickFolder();
  } catch {
    return;
  }
  if (!folder) return;
  const refusal = captureFolderRefusal(context.root, folder);
  if (refusal) {
    context.status(refusal);
    return;
  }
  try {
    await saveCaptureFolder(folder);
  } catch {
    return;
  }
  context.setCaptureFolder(folder);
  context.status("Capture folder set — swept along with the built-in inbox from now on.");
}
