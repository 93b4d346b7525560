// The Settings page's Day One flows, gathered for it: importing an export archive
// (dayOneImport.ts), repairing the text of imported entries (dayOneRepair.ts) and deleting them
// all (dayOneDelete.ts).
export { isDayOneRecord } from "./dayOneFormat";
export { deleteDayOneEntries } from "./dayOneDelete";
export { ENTRY_WRITE_BATCH, INDEX_WRITE_INTERVAL } from "./dayOneEntryWrite";
export { importDayOneExport } from "./dayOneImport";
export { DAYONE_JPEG_QUALITY, type DayOneMediaTools } from "./dayOneMediaCopy";
export { repairDayOneText } from "./dayOneRepair";
