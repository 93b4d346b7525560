// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { setBridgeTransport, type BridgeRequest } from "../host/bridge";
import { DOCS, MANUAL_TEXT, type HelpDocId } from "../help/docs";
import { SUPPORT_EMAIL } from "../views/settings/updateCheck";
import { DocOverlay } from "./DocOverlay";

afterEach(() => {
  cleanup();
  setBridgeTransport(null);
  document.body.innerHTML = "";
});

function show(doc: HelpDocId) {
  const onClose = vi.fn();
  render(<DocOverlay doc={doc} onClose={onClose} />);
  const content = document.querySelector<HTMLElement>(".doc-overlay__content")!;
  return { onClose, content };
}

describe("DocOverlay", () => {
  it.each<[HelpDocId, string, string]>([
    ["manual", "User guide", "Nimbrel"],
    ["capture", "Capture from your phone", "Capture from your phone"],
    ["eula", "Licence agreement", "Licence agreement"],
    ["privacy", "Privacy policy", "Privacy policy"],
    ["notices", "Acknowledgements", "Third-Party Notices"],
  ])("shows %s under the title %j with its own heading on top, free of note and highlight marks", (doc, title, heading) => {
    const { content } = show(doc);
    expect(screen.getByRole("dialog", { name: title }).getAttribute("aria-modal")).toBe("true");
    expect(document.querySelector(".doc-overlay__title")!.textContent).toBe(title);
    const first = content.firstElementChild!;
    expect([first.tagName, first.textContent]).toEqual(["H1", heading]);
    expect(content.querySelectorAll("h1")).toHaveLength(1);
    // The documents avoid the highlight and note syntax outside code.
    expect(content.querySelector("mark, .entry-note-ref, .entry-note")).toBeNull();
    expect(screen.getByRole("button", { name: "Close" })).toBeTruthy();
  });

  it("joins a single line break inside a paragraph of the guide", () => {
    expect(MANUAL_TEXT).toMatch(/[a-z,]\n[a-z]/);
    const { content } = show("manual");
    expect(content.querySelector("p br")).toBeNull();
  });

  it("names the support address the About section offers", () => {
    expect(MANUAL_TEXT).toContain(SUPPORT_EMAIL);
    const { content } = show("manual");
    expect(content.querySelector(`a[href="mailto:${SUPPORT_EMAIL}"]`)).not.toBeNull();
  });

  it("keeps the licence texts in preformatted blocks, their headings not the document's", () => {
    const { content } = show("notices");
    const sections = [...content.querySelectorAll("h2")].map((node) => node.textContent);
    expect(sections).toEqual(expect.arrayContaining(["react 18.3.1", expect.stringMatching(/^marked 12\./)]));
    expect(sections).toEqual([...sections].sort());
    expect(sections.some((name) => name!.startsWith("vite") || name!.startsWith("@types/"))).toBe(false);
    const marked = [...content.querySelectorAll("pre")].find((pre) => pre.textContent!.includes("# License information"));
    expect(marked).toBeDefined();
    expect([...content.querySelectorAll("h1,h2,h3")].some((node) => node.textContent === "License information")).toBe(false);
    expect(DOCS.notices.body).toContain("SIL Open Font License 1.1");
  });

  it("closes on Escape before anything beneath sees it, but leaves the palette's Escape alone", () => {
    const { onClose } = show("privacy");
    const beneath = vi.fn();
    const field = document.createElement("textarea");
    document.body.append(field);
    field.addEventListener("keydown", beneath);
    window.addEventListener("keydown", beneath);
    try {
      const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
      field.dispatchEvent(escape);
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(escape.defaultPrevented).toBe(true);
      expect(beneath).not.toHaveBeenCalled();

      const palette = document.createElement("div");
      palette.className = "prompter";
      const paletteInput = document.createElement("input");
      palette.append(paletteInput);
      document.body.append(palette);
      paletteInput.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(beneath).toHaveBeenCalledTimes(1);

      fireEvent.click(screen.getByRole("button", { name: "Close" }));
      expect(onClose).toHaveBeenCalledTimes(2);
    } finally {
      window.removeEventListener("keydown", beneath);
    }
  });

  it("hands a plainly clicked link to the desktop's opener instead of leaving the interface", () => {
    const requests: BridgeRequest[] = [];
    setBridgeTransport(async (request) => {
      requests.push(request);
      return { kind: "json", value: null };
    });
    const { content } = show("manual");
    const link = content.querySelector<HTMLAnchorElement>('a[href^="mailto:"]')!;
    const click = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(requests).toEqual([{ command: "plugin:opener|open_url", args: { url: `mailto:${SUPPORT_EMAIL}` } }]);

    // Ctrl-clicks are the host's: they reach the window untouched.
    let preventedBeforeWindow: boolean | undefined;
    const hostLinkScript = (event: Event) => {
      preventedBeforeWindow = event.defaultPrevented;
      event.preventDefault();
    };
    window.addEventListener("click", hostLinkScript);
    try {
      link.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ctrlKey: true }));
    } finally {
      window.removeEventListener("click", hostLinkScript);
    }
    expect(preventedBeforeWindow).toBe(false);
    expect(requests).toHaveLength(1);
  });
});
