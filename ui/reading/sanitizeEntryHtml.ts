// Entries arrive from outside (the phone inbox, imports, files edited elsewhere) and may carry
// raw HTML. What Markdown renders is kept; what could run code, restyle or cover the program,
// submit anything or lead anywhere but a web, mail or phone address is taken out, so that an
// entry stays text inside its own block.
import DOMPurify, { type DOMPurify as Purifier } from "dompurify";

const LINK_TARGET_RE = /^(?:https?:|mailto:|tel:)/i;
// Every attribute value that looks like an address must pass this: these schemes, or no scheme
// at all. Photos are shown from blob addresses (data addresses are let through for images
// only); links are narrowed further below.
const URI_RE = /^(?:(?:https?|mailto|tel|blob):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;
// The classes the renderer itself writes: hidden note references and code-block languages.
const KEPT_CLASS_RE = /^(?:entry-note-ref|language-[\w+#.-]+)$/;

const FORBIDDEN_TAGS = [
  "style",
  "link",
  "meta",
  "base",
  "iframe",
  "frame",
  "frameset",
  "object",
  "embed",
  "applet",
  "portal",
  "form",
  "button",
  "select",
  "option",
  "optgroup",
  "datalist",
  "textarea",
  "dialog",
  "template",
];
const FORBIDDEN_ATTRS = ["style", "id", "name", "popover", "popovertarget", "popovertargetaction", "form", "formaction", "action", "srcdoc"];

let purifier: Purifier | null = null;

function entryPurifier(): Purifier {
  if (purifier) return purifier;
  const instance = DOMPurify(window);
  instance.addHook("uponSanitizeAttribute", (_node, data) => {
    if (data.attrName === "class") {
      const kept = data.attrValue.split(/\s+/).filter((name) => KEPT_CLASS_RE.test(name));
      if (kept.length === 0) data.keepAttr = false;
      else data.attrValue = kept.join(" ");
    }
  });
  instance.addHook("afterSanitizeAttributes", (node) => {
    const href = node.getAttribute("href");
    if (href !== null && !LINK_TARGET_RE.test(href.trim())) node.removeAttribute("href");
    // Only the read-only check boxes of task lists are inputs an entry may show.
    if (node.tagName === "INPUT") {
      if ((node.getAttribute("type") ?? "").toLowerCase() !== "checkbox") node.remove();
      else node.setAttribute("disabled", "");
    }
  });
  purifier = instance;
  return instance;
}

/** The HTML with everything unsafe for an entry taken out (see above). */
export function sanitizeEntryHtml(html: string): string {
  return entryPurifier().sanitize(html, {
    USE_PROFILES: { html: true },
    ADD_TAGS: ["input"],
    FORBID_TAGS: FORBIDDEN_TAGS,
    FORBID_ATTR: FORBIDDEN_ATTRS,
    ALLOWED_URI_REGEXP: URI_RE,
    ALLOW_UNKNOWN_PROTOCOLS: false,
  });
}
