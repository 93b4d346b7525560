// The records Reflect keeps about the sentences it shows, the key a sentence is recorded under,
// and the pure changes to them. Reading and writing the file is engagementFile.ts's job.
export interface SentenceEngagement {
  impressions?: number;
  lastShownAt?: string;
  resurfaces?: number;
  opens?: number;
  respondedAt?: string;
  disliked?: boolean;
  updatedAt?: string;
  // Members written by other versions travel through unchanged.
  [member: string]: unknown;
}

export interface EngagementStore {
  version: 1;
  sentences: Record<string, SentenceEngagement>;
  [member: string]: unknown;
}

export const ENGAGEMENT_VERSION = 1;

export function emptyEngagementStore(): EngagementStore {
  return { version: ENGAGEMENT_VERSION, sentences: {} };
}

const EDGE_QUOTES_RE = /^["'\u201c\u201d]+|["'\u201c\u201d]+$/g;

export function normaliseSentenceKey(text: string): string {
  return text.trim().replace(EDGE_QUOTES_RE, "").replace(/\s+/g, " ").toLowerCase();
}

// Keys are the writer's own sentences, so "constructor" or "__proto__" must read and write as the
// plain members they are, never as something an object inherits.
function ownRecord(sentences: Record<string, SentenceEngagement>, key: string): SentenceEngagement | undefined {
  return Object.hasOwn(sentences, key) ? sentences[key] : undefined;
}

export function withMember<T>(object: Record<string, T>, key: string, value: T): Record<string, T> {
  const copy = { ...object };
  Object.defineProperty(copy, key, { value, enumerable: true, writable: true, configurable: true });
  return copy;
}

export function getSentenceRecord(store: EngagementStore, sentence: string): SentenceEngagement | undefined {
  const key = normaliseSentenceKey(sentence);
  return key === "" ? undefined : ownRecord(store.sentences, key);
}

export function updateSentenceRecord(
  store: EngagementStore,
  sentence: string,
  change: (record: SentenceEngagement) => SentenceEngagement,
  time?: string,
): EngagementStore {
  const key = normaliseSentenceKey(sentence);
  if (key === "") return store;
  const next = change({ ...ownRecord(store.sentences, key) });
  if (time !== undefined) next.updatedAt = time;
  return { ...store, sentences: withMember(store.sentences, key, next) };
}

// One change applied to the record of each sentence in turn, so that a sentence listed twice
// counts twice.
function updateEachSentence(
  store: EngagementStore,
  sentences: readonly string[],
  change: (record: SentenceEngagement, sentence: string) => SentenceEngagement,
  time?: string,
): EngagementStore {
  let next = store;
  for (const sentence of sentences) next = updateSentenceRecord(next, sentence, (record) => change(record, sentence), time);
  return next;
}

// Counts written by hand or by another program may be anything; what is no count counts as none.
export function count(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;
}

export function applySetDisliked(
  store: EngagementStore,
  sentence: string,
  disliked: boolean,
  time?: string,
): EngagementStore {
  return updateSentenceRecord(
    store,
    sentence,
    (record) => {
      if (disliked) record.disliked = true;
      else delete record.disliked;
      return record;
    },
    time,
  );
}

export function applyRecordShown(
  store: EngagementStore,
  sentences: readonly string[],
  time?: string,
  isResurfacing?: (sentence: string) => boolean,
): EngagementStore {
  return updateEachSentence(
    store,
    sentences,
    (record, sentence) => {
      record.impressions = count(record.impressions) + 1;
      if (time !== undefined) record.lastShownAt = time;
      if (isResurfacing?.(sentence)) record.resurfaces = count(record.resurfaces) + 1;
      return record;
    },
    time,
  );
}

export function applyMarkOpened(store: EngagementStore, sentences: readonly string[], time?: string): EngagementStore {
  return updateEachSentence(
    store,
    sentences,
    (record) => {
      record.opens = count(record.opens) + 1;
      return record;
    },
    time,
  );
}
