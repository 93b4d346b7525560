// Clicks and pointing on the reading surface: a click beside the text starts editing, a click on
// the text starts it at that spot; images open the lightbox, note references and footnote
// ordinals scroll to each other, Ctrl- or Shift-clicked links open outside, and resting on a note
// reference peeks at its note. Nothing of it acts over a selection the user is making.
import type { MouseEvent, RefObject } from "react";
import { errorText } from "../../host/errorText";
import { openAddress } from "../../host/opener";
import { shownName } from "../../host/storage";
import { contextAtPoint } from "../../journal/pageContext";
import { noteDefinitions } from "../../journal/notes";
import type { NotePeekState } from "../../reading/NotePeek";
import type { ClickPlacement } from "./entryTypes";

export interface ReadingClickPorts {
  content: RefObject<HTMLDivElement>;
  body: () => string;
  enterEdit: (placement: ClickPlacement | null) => void;
  openLightbox: (src: string | null) => void;
  hoverNote: (peek: NotePeekState | null) => void;
}

export interface ReadingClicks {
  onBodyClick: (event: MouseEvent<HTMLDivElement>) => void;
  onContentClick: (event: MouseEvent<HTMLDivElement>) => void;
  onContentMouseMove: (event: MouseEvent<HTMLDivElement>) => void;
}

function selectionIsEmpty(): boolean {
  const selection = window.getSelection();
  return !selection || selection.isCollapsed || selection.rangeCount === 0;
}

function cssEscape(value: string): string {
  return typeof CSS !== "undefined" && typeof CSS.escape === "function" ? CSS.escape(value) : value.replace(/["\\]/g, "\\$&");
}

function scrollToCentre(element: Element | null | undefined): void {
  element?.scrollIntoView({ behavior: "smooth", block: "center" });
}

/** A Ctrl- or Shift-click on a link in the content opens its address outside; whether it was one. */
function openedLink(event: MouseEvent<HTMLDivElement>, content: HTMLDivElement | null): boolean {
  const link = (event.target as Element).closest("a[href]");
  if (!link || !(event.ctrlKey || event.shiftKey) || !content?.contains(link)) return false;
  event.preventDefault();
  const href = link.getAttribute("href") ?? "";
  openAddress(href).catch((error: unknown) =>
    console.error(`[links] could not open ${shownName(href)}: ${errorText(error)}`),
  );
  return true;
}

/** A click on a note reference or a footnote's ordinal scrolls to the other; whether it was on either. */
function followedNote(target: Element, content: HTMLDivElement): boolean {
  const reference = target.closest("sup.entry-note-ref--visible");
  if (reference) {
    const id = reference.getAttribute("data-note-id") ?? "";
    scrollToCentre(content.querySelector(`.entry-view__footnotes li[data-note-id="${cssEscape(id)}"]`));
    return true;
  }
  if (!target.closest(".entry-view__footnotes")) return false;
  const id = target.closest(".entry-view__fn-ord")?.closest("li[data-note-id]")?.getAttribute("data-note-id");
  if (id) scrollToCentre(content.querySelector(`sup.entry-note-ref--visible[data-note-id="${cssEscape(id)}"]`));
  return true;
}

export function useReadingClicks(ports: ReadingClickPorts): ReadingClicks {
  const { content, body, enterEdit, openLightbox, hoverNote } = ports;

  const onBodyClick = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    if (target.closest(".entry-view__content, .entry-view__plate, .entry-view__note")) return;
    if (selectionIsEmpty()) enterEdit(null);
  };

  const onContentClick = (event: MouseEvent<HTMLDivElement>) => {
    const shown = content.current;
    const target = event.target as Element;
    if (openedLink(event, shown)) return;
    if (!shown || !selectionIsEmpty()) return;
    if (target instanceof HTMLImageElement) {
      openLightbox(target.getAttribute("src"));
      return;
    }
    if (target.closest(".entry-view__note") || followedNote(target, shown)) return;
    const box = shown.getBoundingClientRect();
    enterEdit({
      clientX: event.clientX,
      clientY: event.clientY,
      contentX: event.clientX - box.left,
      contentY: event.clientY - box.top,
      contentHeight: box.height,
      textContext: contextAtPoint(shown, event.clientX, event.clientY),
    });
  };

  const onContentMouseMove = (event: MouseEvent<HTMLDivElement>) => {
    const reference = (event.target as Element).closest("sup.entry-note-ref--visible");
    const id = reference?.getAttribute("data-note-id");
    const text = id ? noteDefinitions(body()).find((definition) => definition.id === id)?.text : undefined;
    if (reference && id && text) {
      const rect = reference.getBoundingClientRect();
      hoverNote({ id, text, anchor: { left: rect.left, top: rect.top, bottom: rect.bottom } });
    } else {
      hoverNote(null);
    }
  };

  return { onBodyClick, onContentClick, onContentMouseMove };
}
