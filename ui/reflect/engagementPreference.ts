// Whether Reflect responds to highlights, notes and dislikes at all: a switch on the Settings page,
// on unless the writer turned it off.
export const REFLECT_ENGAGEMENT_KEY = "nimbrel:reflect-engagement";

export function isReflectEngagementOn(): boolean {
  try {
    return localStorage.getItem(REFLECT_ENGAGEMENT_KEY) !== "off";
  } catch {
    return true;
  }
}
