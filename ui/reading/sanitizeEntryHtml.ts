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
const FORBIDDEN_ATTRS = [
  "style",
  "id",
  "name",
  "popover",
  "popovertarget",
  "popovertargetaction",
  "form",
  "formaction",
  "action",
  "srcdoc",
  // Addresses the engine fetches on its own that the page's image policy does not narrow.
  "srcset",
  "imagesrcset",
  "background",
  "ping",
];
// Media may play only what is already in memory: a remote source would be fetched as soon as
// the entry shows, and a relative one would be looked for among the program's own files.
const MEDIA_TAGS = new Set(["VIDEO", "AUDIO", "SOURCE", "TRACK"]);
const MEDIA_ADDRESS_ATTRS = ["src", "poster"];
const LOCAL_MEDIA_RE = /^(?:blob|data):/i;

function keepLocalMediaOnly(node: Element): void {
  for (const attribute of MEDIA_ADDRESS_ATTRS) {
    const value = node.getAttribute(attribute);
    if (value !== null && !LOCAL_MEDIA_RE.test(value.trim())) node.removeAttribute(attribute);
  }
}

// Sources are looked at before the player that holds them: a player left with nothing to play
// goes, so the entry shows no empty frame.
function dropSilentMedia(root: DocumentFragment): void {
  for (const node of root.querySelectorAll("source, track")) {
    if (!node.hasAttribute("src")) node.remove();
  }
  for (const node of root.querySelectorAll("video, audio")) {
    if (!node.hasAttribute("src") && !node.querySelector("source")) node.remove();
  }
}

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
    if (MEDIA_TAGS.has(node.tagName)) keepLocalMediaOnly(node);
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
  const clean = entryPurifier().sanitize(html, {
    USE_PROFILES: { html: true },
    ADD_TAGS: ["input"],
    FORBID_TAGS: FORBIDDEN_TAGS,
    FORBID_ATTR: FORBIDDEN_ATTRS,
    ALLOWED_URI_REGEXP: URI_RE,
    ALLOW_UNKNOWN_PROTOCOLS: false,
    RETURN_DOM_FRAGMENT: true,
  });
  const holder = document.createElement("div");
  if (clean) {
    dropSilentMedia(clean);
    holder.append(clean);
  }
  return holder.innerHTML;
}
