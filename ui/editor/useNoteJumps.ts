// Jumps between a note's reference and its definition in the editor. Going to a definition keeps
// the place it left, so going back returns there when no reference fits the caret.
import { useCallback, useRef, type RefObject } from "react";
import { definitionAt, definitionById, definitionTextStart, refById, refEnd, refForJump } from "../journal/notes";
import { readSelection, type SelectionRange } from "./selection";

export function useNoteJumps(
  taRef: RefObject<HTMLTextAreaElement>,
  currentBody: { readonly current: string },
  placeCaret: (pos: number) => void,
  showSelection: (textarea: HTMLTextAreaElement, sel: SelectionRange) => void,
) {
  const returnPlace = useRef<SelectionRange | null>(null);

  const jumpToDefinition = useCallback(
    (id: string): boolean => {
      const textarea = taRef.current;
      const definition = definitionById(currentBody.current, id);
      if (!textarea || !definition) return false;
      returnPlace.current = readSelection(textarea);
      placeCaret(definitionTextStart(definition));
      return true;
    },
    [currentBody, placeCaret, taRef],
  );

  const jumpToReference = useCallback(
    (id: string): boolean => {
      const reference = refById(currentBody.current, id);
      if (!taRef.current || !reference) return false;
      returnPlace.current = null;
      placeCaret(refEnd(reference));
      return true;
    },
    [currentBody, placeCaret, taRef],
  );

  const goToFootnote = useCallback((): boolean => {
    const textarea = taRef.current;
    if (!textarea) return false;
    const reference = refForJump(currentBody.current, textarea.selectionStart);
    return reference ? jumpToDefinition(reference.id) : false;
  }, [currentBody, jumpToDefinition, taRef]);

  const backToReference = useCallback((): boolean => {
    const textarea = taRef.current;
    if (!textarea) return false;
    const definition = definitionAt(currentBody.current, textarea.selectionStart);
    if (definition && jumpToReference(definition.id)) return true;
    const place = returnPlace.current;
    if (!place) return false;
    returnPlace.current = null;
    showSelection(textarea, place);
    return true;
  }, [currentBody, jumpToReference, showSelection, taRef]);

  return { jumpToDefinition, jumpToReference, goToFootnote, backToReference };
}
