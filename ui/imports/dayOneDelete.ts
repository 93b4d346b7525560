// Deleting every entry imported from Day One, with their media, once the page's confirmation
// switch has been armed by a first click.
import { isDayOneRecord } from "./dayOneFormat";
import { errorMessage, type ImportFlowContext } from "./flowContext";
import { removeEntryFiles } from "./markdownImport";

export async function deleteDayOneEntries(context: ImportFlowContext): Promise<void> {
  const armed = context.armed;
  if (!armed) throw new Error("The Day One delete needs its confirmation switch");
  if (!armed.value) {
    armed.set(true);
    return;
  }
  armed.set(false);
  const { root, busy, status } = context;
  const doomed = context.index.filter(isDayOneRecord);
  busy(true);
  status(`Deleting ${doomed.length} Day One entries…`);
  try {
    for (const meta of doomed) await removeEntryFiles(root, meta.filename);
    const ids = new Set(doomed.map((meta) => meta.id));
    // Applied to the latest list: records saved or imported since the page read its list stay.
    await context.updateIndex((latest) => latest.filter((meta) => !ids.has(meta.id)));
    await context.reload();
    status(`Deleted ${doomed.length} entries.`);
  } catch (error) {
    status(`Delete failed: ${errorMessage(error)}`);
  } finally {
    busy(false);
  }
}
