// The hidden file chooser of a writing view. Its value is reset after every choice, so the same
// file can be chosen again; choosing nothing reaches nobody.
import type { RefObject } from "react";

export interface PhotoFileInputProps {
  inputRef: RefObject<HTMLInputElement>;
  onFiles: (files: File[]) => void;
}

export function PhotoFileInput({ inputRef, onFiles }: PhotoFileInputProps) {
  return (
    <input
      ref={inputRef}
      type="file"
      accept="image/*"
      multiple
      hidden
      onChange={(event) => {
        const files = Array.from(event.currentTarget.files ?? []);
        event.currentTarget.value = "";
        if (files.length > 0) onFiles(files);
      }}
    />
  );
}
