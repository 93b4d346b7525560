// Pasted rich text becomes Markdown in the editor's own style: "#" headings, "-" bullets, fenced
// code.
import TurndownService from "turndown";

export const pasteConverter = new TurndownService({
  headingStyle: "atx",
  bulletListMarker: "-",
  codeBlockStyle: "fenced",
});
