// Whether Reflect responds to highlights, notes and dislikes at all: a switch on the Settings page,
// on unless the writer turned it off. Kept with the other preferences; named here for Reflect.
export { isReflectEngagementOn, REFLECT_ENGAGEMENT_KEY } from "../preferences/preferences";
