// Whether the player continues into the next session: one choice for the whole run of the
// application, carried from one Replay view to the next and never saved.
let playThroughRemembered = false;

export function rememberedPlayThrough(): boolean {
  return playThroughRemembered;
}

export function rememberPlayThrough(on: boolean): void {
  playThroughRemembered = on;
}
