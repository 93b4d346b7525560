// What Reflect learns about the sentences it shows, gathered in one place for its callers: the
// records and their pure changes (engagementRecords.ts), the weight a sentence is given
// (sentenceWeight.ts), the file in the journal folder (engagementFile.ts), the ordered queue every
// change passes through (engagementQueue.ts), the switch that turns it all off
// (engagementPreference.ts) and the Reflect view's hook (useEngagement.ts).
export {
  applyMarkOpened,
  applyRecordShown,
  applySetDisliked,
  emptyEngagementStore,
  ENGAGEMENT_VERSION,
  getSentenceRecord,
  normaliseSentenceKey,
  updateSentenceRecord,
  type EngagementStore,
  type SentenceEngagement,
} from "./engagementRecords";
export {
  COOLDOWN_BASE_MS,
  COOLDOWN_FACTOR,
  COOLDOWN_MAX_DOUBLINGS,
  DISLIKED_WEIGHT,
  HIGHLIGHTED_FACTOR,
  IMPRESSION_DECAY,
  isInCooldown,
  makeSentenceWeigher,
  MAX_COUNTED_IMPRESSIONS,
  MAX_COUNTED_OPENS,
  NOTED_FACTOR,
  OPEN_BONUS,
  RESPONDED_FACTOR,
  sentenceWeight,
} from "./sentenceWeight";
export { ENGAGEMENT_DIR, ENGAGEMENT_FILE, loadEngagementStore, saveEngagementStore } from "./engagementFile";
export { updateEngagementStore } from "./engagementQueue";
export { isReflectEngagementOn, REFLECT_ENGAGEMENT_KEY } from "./engagementPreference";
export { nowUtcIso, useEngagement, type EngagementApi } from "./useEngagement";
