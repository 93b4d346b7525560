// A photo taken out of an entry takes its references in the body with it. The recording hears the
// change as an input of its own, so a replay shows the references leaving with the photo.
import type { ReplayBinding } from "../../editor/useReplayRecorder";
import { removeImageRefs } from "../../journal/photos";

export function withoutPhotoReferences(
  body: string,
  name: string,
  replay: Pick<ReplayBinding, "onInput"> | null | undefined,
): string {
  const next = removeImageRefs(body, name);
  if (next !== body) replay?.onInput(next, 0, 0, "deletePhotoRef");
  return next;
}
