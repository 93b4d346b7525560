// The renderer leaves every note reference as one empty, hidden `sup`, and an entry of many notes
// holds thousands of them. The sanitiser builds, checks and writes out each element on its own,
// which took a second for 12,000 references; so the references of HTML the renderer wrote by
// itself are sanitised once for each distinct one, and stand in the rest as one placeholder
// character while the rest is sanitised.
import { sanitizeEntryHtml } from "./sanitizeEntryHtml";

function escapeAttribute(value: string): string {
  return value
    .replace(/&/g, "&amp;")
    .replace(/"/g, "&quot;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;");
}

/** The markup the renderer writes for a reference to the note `id`. */
export function noteRefHtml(id: string): string {
  return `<sup class="entry-note-ref" data-note-id="${escapeAttribute(id)}" aria-hidden="true"></sup>`;
}

const NOTE_REF_RE = /<sup class="entry-note-ref" data-note-id="[^"]*" aria-hidden="true"><\/sup>/g;
// A private-use character: should the entry hold one itself, the count of placeholders after
// sanitising is off and the HTML is sanitised as a whole instead.
const PLACEHOLDER = "\uE000";

/**
 * The HTML sanitised as `sanitizeEntryHtml` does it. Only for HTML the renderer wrote from an
 * entry without raw HTML: there every reference sits in an ordinary block, where the sanitiser
 * treats it the same wherever it is.
 */
export function sanitizeWithNoteRefsAside(html: string): string {
  const refs: string[] = [];
  const held = html.replace(NOTE_REF_RE, (ref) => {
    refs.push(ref);
    return PLACEHOLDER;
  });
  if (refs.length === 0) return sanitizeEntryHtml(html);
  const distinct = [...new Set(refs)];
  const cleanRefs = sanitizeEntryHtml(distinct.join(PLACEHOLDER)).split(PLACEHOLDER);
  const pieces = sanitizeEntryHtml(held).split(PLACEHOLDER);
  if (cleanRefs.length !== distinct.length || pieces.length !== refs.length + 1) return sanitizeEntryHtml(html);
  const cleanOf = new Map(distinct.map((ref, i) => [ref, cleanRefs[i]]));
  const out = [pieces[0]];
  for (let i = 0; i < refs.length; i++) out.push(cleanOf.get(refs[i])!, pieces[i + 1]);
  return out.join("");
}
