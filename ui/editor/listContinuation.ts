// Enter on a list line continues the list: a new item with the next marker, or, on an empty
// item, the end of the list.
import type { BodyEdit } from "../journal/highlights";

const BULLET_RE = /^- (.*)$/;
const NUMBERED_RE = /^(\d+)\. (.*)$/;

/**
 * The edit for Enter with the selection from `selStart` to `selEnd`, or null when the line holding
 * the selection start is no list line and Enter stays a plain line break.
 */
export function continueList(body: string, selStart: number, selEnd: number): BodyEdit | null {
  const lineStart = body.lastIndexOf("\n", selStart - 1) + 1;
  const nextBreak = body.indexOf("\n", selStart);
  const lineEnd = nextBreak < 0 ? body.length : nextBreak;
  const line = body.slice(lineStart, lineEnd);

  let marker: string;
  let nextMarker: string;
  let itemText: string;
  const bullet = BULLET_RE.exec(line);
  const numbered = bullet ? null : NUMBERED_RE.exec(line);
  if (bullet) {
    marker = "- ";
    nextMarker = "- ";
    itemText = bullet[1];
  } else if (numbered) {
    marker = `${numbered[1]}. `;
    // Exact for numbers of any length: the user may have typed a long one.
    nextMarker = `${(BigInt(numbered[1]) + 1n).toString()}. `;
    itemText = numbered[2];
  } else {
    return null;
  }

  if (itemText.trim() === "") {
    return { body: body.slice(0, lineStart) + body.slice(lineEnd), caret: lineStart };
  }
  if (selStart < lineStart + marker.length) {
    // At the start of the line or inside its marker, a new marker would double it ("- - item"):
    // the item moves down one line, whole, and the caret keeps its place in it. A range from
    // here is replaced by an ordinary line break.
    if (selStart !== selEnd) return null;
    return { body: body.slice(0, lineStart) + "\n" + body.slice(lineStart), caret: selStart + 1 };
  }
  const inserted = "\n" + nextMarker;
  return { body: body.slice(0, selStart) + inserted + body.slice(selEnd), caret: selStart + inserted.length };
}
