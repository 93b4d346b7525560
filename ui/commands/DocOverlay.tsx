import { useEffect, useMemo, type MouseEvent as ReactMouseEvent } from "react";
import { X } from "lucide-react";
import { invoke } from "../host/bridge";
import { DRAG_REGION } from "../host/dragRegion";
import { claimKeys } from "../host/windowKeys";
import { DOCS, type HelpDocId } from "../help/docs";
import { renderHelpHtml } from "../reading/markdownRenderer";

export interface DocOverlayProps {
  doc: HelpDocId;
  /** Clears the App's open document. */
  onClose: () => void;
}

const OPENABLE_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

// A plain click on a link would navigate the window away from the interface; the address goes to
// the desktop's own opener instead. Ctrl- and Shift-clicks are left to the host's link handling.
function keepLinksOutside(event: ReactMouseEvent<HTMLDivElement>) {
  if (event.button !== 0 || event.ctrlKey || event.shiftKey || event.metaKey || event.altKey) return;
  const anchor = (event.target as Element).closest?.("a");
  if (!anchor || !event.currentTarget.contains(anchor)) return;
  const href = anchor.getAttribute("href") ?? "";
  event.preventDefault();
  if (href.startsWith("#")) {
    const target = href.length > 1 ? document.getElementById(decodeURIComponent(href.slice(1))) : null;
    target?.scrollIntoView?.({ block: "start" });
    return;
  }
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return;
  }
  if (!OPENABLE_SCHEMES.has(url.protocol)) return;
  invoke("plugin:opener|open_url", { url: url.href }).catch((error: unknown) =>
    console.error("[help] could not open a link", error),
  );
}

/** The help-document overlay: one document over the whole window until closed. */
export function DocOverlay({ doc, onClose }: DocOverlayProps) {
  const { title, body } = DOCS[doc];
  const html = useMemo(() => renderHelpHtml(body), [body]);

  // Escape closes the document before anything beneath sees it (finishing a draft, leaving an
  // entry), except when it is pressed inside the command palette, which keeps its own keys. The
  // overlay stands over every view, so it claims its key as a modal layer.
  useEffect(
    () =>
      claimKeys(
        (event) => {
          if (event.key !== "Escape" || event.isComposing) return false;
          const target = event.target;
          if (target instanceof Element && target.closest(".prompter")) return false;
          event.preventDefault();
          onClose();
          return true;
        },
        { level: "modal" },
      ),
    [onClose],
  );

  return (
    <div className="doc-overlay" role="dialog" aria-modal="true" aria-label={title}>
      <header className="doc-overlay__header" {...DRAG_REGION}>
        <h1 className="doc-overlay__title" {...DRAG_REGION}>
          {title}
        </h1>
        <button type="button" className="doc-overlay__close" aria-label="Close" onClick={onClose}>
          <X size={20} aria-hidden="true" />
        </button>
      </header>
      <div
        className="doc-overlay__content scroll-gutter"
        onClick={keepLinksOutside}
        dangerouslySetInnerHTML={{ __html: html }}
      />
    </div>
  );
}
