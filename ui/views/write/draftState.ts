// The draft model lives with the journal's models; the Write view's files name it here.
export { draftHasContent, freshDraftState, newDraft, withPhotosSaved, type DraftState } from "../../journal/draftState";
