import { formatEntryDateTime } from "../../journal/naturalDate";

/** The entry's date as the delete question names it: British English, weekday, 24-hour time. */
export function entryDateTimeLabel(timestamp: string): string {
  return formatEntryDateTime(timestamp);
}
