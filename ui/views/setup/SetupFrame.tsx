// The frame of the screens shown before a journal is open (choosing its folder, an index that
// could not be read): the mark, the name, then what the screen says and asks.
import type { ReactNode } from "react";

export function SetupFrame({ children }: { children: ReactNode }) {
  return (
    <div className="folder-setup scroll-hidden">
      <div className="folder-setup__inner">
        <div className="folder-setup__logo">N</div>
        <h1 className="folder-setup__title">Nimbrel</h1>
        {children}
      </div>
    </div>
  );
}
