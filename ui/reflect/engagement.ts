// What Reflect learns about the sentences it shows: one small JSON file in the journal folder
// (reflect/engagement.json) that travels with the journal, the key a sentence is recorded under,
// the pure changes to its records, the weight reflection generation gives a sentence, and the one
// ordered queue per journal folder through which every change is read, applied and written, and
// the Reflect view's hook over it.
import { useEffect, useMemo, useRef, useState } from "react";
import { dirExists, ensureDir, openDir, readBlob, readText, writeBlob, writeText, type DirHandle } from "../host/storage";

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

export const ENGAGEMENT_DIR = "reflect";
export const ENGAGEMENT_FILE = "engagement.json";
export const ENGAGEMENT_VERSION = 1;

export const HIGHLIGHTED_FACTOR = 2;
export const NOTED_FACTOR = 2.5;
export const DISLIKED_WEIGHT = 0.05;
export const RESPONDED_FACTOR = 0.15;
export const COOLDOWN_BASE_MS = 604_800_000;
export const COOLDOWN_MAX_DOUBLINGS = 5;
export const COOLDOWN_FACTOR = 0.75;
export const OPEN_BONUS = 0.15;
export const MAX_COUNTED_OPENS = 4;
export const IMPRESSION_DECAY = 0.85;
export const MAX_COUNTED_IMPRESSIONS = 12;

const LEGACY_MEMBERS = ["liked", "comment"] as const;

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

function withMember<T>(object: Record<string, T>, key: string, value: T): Record<string, T> {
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
function count(value: unknown): number {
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

function nonEmptyText(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

export function isInCooldown(record: SentenceEngagement, now?: number): boolean {
  if (now === undefined || !nonEmptyText(record.lastShownAt)) return false;
  const shown = Date.parse(record.lastShownAt);
  if (Number.isNaN(shown)) return false;
  const doublings = Math.min(count(record.resurfaces), COOLDOWN_MAX_DOUBLINGS);
  return now - shown < COOLDOWN_BASE_MS * 2 ** doublings;
}

export function sentenceWeight(
  record: SentenceEngagement | undefined,
  now?: number,
  highlighted = false,
  noted = false,
): number {
  const base = (highlighted ? HIGHLIGHTED_FACTOR : 1) * (noted ? NOTED_FACTOR : 1);
  if (!record) return base;
  if (record.disliked === true) return DISLIKED_WEIGHT;
  let weight = 1;
  const responded = nonEmptyText(record.respondedAt);
  if (responded) weight *= RESPONDED_FACTOR;
  if (highlighted || noted) weight *= isInCooldown(record, now) ? COOLDOWN_FACTOR : base;
  const opens = count(record.opens);
  weight *= 1 + Math.min(opens, MAX_COUNTED_OPENS) * OPEN_BONUS;
  if (!highlighted && !noted && opens === 0 && !responded) {
    weight *= IMPRESSION_DECAY ** Math.min(count(record.impressions), MAX_COUNTED_IMPRESSIONS);
  }
  return weight;
}

export function makeSentenceWeigher(
  store: EngagementStore,
  now?: number,
  isHighlighted?: (sentence: string) => boolean,
  isNoted?: (sentence: string) => boolean,
): (sentence: string) => number {
  return (sentence) =>
    sentenceWeight(
      getSentenceRecord(store, sentence),
      now,
      isHighlighted?.(sentence) ?? false,
      isNoted?.(sentence) ?? false,
    );
}

// ---- The file ----

type FileRead =
  | { status: "ok" | "missing"; store: EngagementStore }
  // The file is there but not something this version can use; it is set aside before it is
  // ever replaced, so a file from a newer version or one damaged by a sync survives.
  | { status: "damaged"; store: EngagementStore }
  // The file is there but could not be read at all, perhaps only for the moment.
  | { status: "unreadable"; store: EngagementStore };

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function withoutLegacyMembers(store: EngagementStore): EngagementStore {
  const entries = Object.entries(store.sentences);
  if (!entries.some(([, record]) => LEGACY_MEMBERS.some((member) => Object.hasOwn(record, member)))) return store;
  let sentences: Record<string, SentenceEngagement> = {};
  for (const [key, record] of entries) {
    if (!LEGACY_MEMBERS.some((member) => Object.hasOwn(record, member))) {
      sentences = withMember(sentences, key, record);
      continue;
    }
    const cleaned = { ...record };
    for (const member of LEGACY_MEMBERS) delete cleaned[member];
    const left = Object.keys(cleaned);
    if (left.length === 0 || (left.length === 1 && left[0] === "updatedAt")) continue;
    sentences = withMember(sentences, key, cleaned);
  }
  return { ...store, sentences };
}

function storeFromText(text: string): EngagementStore | null {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isPlainObject(data) || data.version !== ENGAGEMENT_VERSION || !isPlainObject(data.sentences)) return null;
  if (!Object.values(data.sentences).every(isPlainObject)) return null;
  return withoutLegacyMembers(data as EngagementStore);
}

async function readEngagementFile(root: DirHandle): Promise<FileRead> {
  let text: string;
  try {
    const folder = await openDir(root, ENGAGEMENT_DIR);
    try {
      text = await readText(folder, ENGAGEMENT_FILE);
    } catch {
      const status = (await dirExists(folder, ENGAGEMENT_FILE)) ? "unreadable" : "missing";
      return { status, store: emptyEngagementStore() };
    }
  } catch {
    return { status: "missing", store: emptyEngagementStore() };
  }
  const store = storeFromText(text);
  return store ? { status: "ok", store } : { status: "damaged", store: emptyEngagementStore() };
}

export async function loadEngagementStore(root: DirHandle): Promise<EngagementStore> {
  return (await readEngagementFile(root)).store;
}

export async function saveEngagementStore(root: DirHandle, store: EngagementStore): Promise<void> {
  const folder = await ensureDir(root, ENGAGEMENT_DIR);
  await writeText(folder, ENGAGEMENT_FILE, JSON.stringify(store, null, 2));
}

function compactUtcStamp(date: Date): string {
  return date.toISOString().replace(/[-:]/g, "").replace(".", "");
}

// The bytes are copied as they are: a file that is not valid UTF-8 would not survive a text round
// trip.
async function setAsideDamagedFile(root: DirHandle): Promise<void> {
  const folder = await ensureDir(root, ENGAGEMENT_DIR);
  if (!(await dirExists(folder, ENGAGEMENT_FILE))) return;
  const bytes = await readBlob(folder, ENGAGEMENT_FILE);
  await writeBlob(folder, `engagement.damaged-${compactUtcStamp(new Date())}.json`, bytes);
}

// ---- The queue ----

interface EngagementQueue {
  chain: Promise<unknown>;
  file: EngagementStore | null;
  damaged: boolean;
  pending: number;
}

// Keyed by the folder's path, so that every handle of one journal folder joins one queue and no
// pending step of one overwrites another's change. A queue is forgotten once it has run dry: the
// next change reads the file afresh and sees what a sync or another device wrote meanwhile.
const queues = new Map<string, EngagementQueue>();

function queueKey(root: DirHandle): string {
  const path = root.dir.path;
  const trimmed = path.replace(/[/\\]+$/, "");
  return trimmed === "" ? path : trimmed;
}

async function runStep(
  root: DirHandle,
  queue: EngagementQueue,
  change: (store: EngagementStore) => EngagementStore,
): Promise<EngagementStore> {
  if (!queue.file) {
    const read = await readEngagementFile(root);
    // Writing now would replace records that may read again in a moment; the change is refused
    // and the next one tries the file again.
    if (read.status === "unreadable") throw new Error("reflect/engagement.json could not be read");
    queue.file = read.store;
    queue.damaged = read.status === "damaged";
  }
  const current = queue.file;
  const next = change(current);
  if (next === current) return current;
  if (queue.damaged) {
    await setAsideDamagedFile(root);
    queue.damaged = false;
  }
  await saveEngagementStore(root, next);
  // Only a written change is kept: after a failed write the store holds what the file holds and
  // what the view shows, so the next toggle acts from what the user sees.
  queue.file = next;
  return next;
}

export function updateEngagementStore(
  root: DirHandle,
  change: (store: EngagementStore) => EngagementStore,
): Promise<EngagementStore> {
  const key = queueKey(root);
  let queue = queues.get(key);
  if (!queue) {
    queue = { chain: Promise.resolve(), file: null, damaged: false, pending: 0 };
    queues.set(key, queue);
  }
  const owner = queue;
  owner.pending++;
  const step = owner.chain.then(() => runStep(root, owner, change));
  const settle = () => {
    owner.pending--;
    if (owner.pending === 0 && queues.get(key) === owner) queues.delete(key);
  };
  owner.chain = step.then(settle, settle);
  return step;
}

// ---- The preference ----

export const REFLECT_ENGAGEMENT_KEY = "nimbrel:reflect-engagement";

export function isReflectEngagementOn(): boolean {
  try {
    return localStorage.getItem(REFLECT_ENGAGEMENT_KEY) !== "off";
  } catch {
    return true;
  }
}

export function nowUtcIso(): string {
  return new Date().toISOString();
}

// ---- The view's side ----
// A copy of the store for rendering and the operations that queue changes. The copy only ever
// takes what a step wrote, so what the view shows is what the queue holds.

export interface EngagementApi {
  get(sentence: string): SentenceEngagement | undefined;
  toggleDislike(sentence: string): void;
  markOpened(sentences: readonly string[]): void;
  recordShown(sentences: readonly string[], isResurfacing?: (sentence: string) => boolean): void;
}

interface StoreCopy {
  root: DirHandle | null;
  store: EngagementStore;
}

const EMPTY_COPY: StoreCopy = { root: null, store: emptyEngagementStore() };

export function useEngagement(root: DirHandle | null): EngagementApi {
  // The copy is tagged with the root it was read for, so a view given another folder shows an
  // empty store until that folder's file has been read, never the last folder's records.
  const [copy, setCopy] = useState<StoreCopy>(EMPTY_COPY);
  // Answers for a root the view no longer shows, or after it has gone, are dropped.
  const currentRoot = useRef<DirHandle | null>(null);

  useEffect(() => {
    currentRoot.current = root;
    if (root) {
      updateEngagementStore(root, (current) => current).then(
        (loaded) => {
          if (currentRoot.current === root) setCopy({ root, store: loaded });
        },
        () => undefined,
      );
    }
    return () => {
      if (currentRoot.current === root) currentRoot.current = null;
    };
  }, [root]);

  const store = copy.root === root ? copy.store : EMPTY_COPY.store;

  return useMemo((): EngagementApi => {
    const queue = (change: (current: EngagementStore) => EngagementStore) => {
      if (!root) return;
      updateEngagementStore(root, change).then(
        (next) => {
          if (currentRoot.current === root) setCopy({ root, store: next });
        },
        // A failed write is invisible: the queue kept the store as it was, and so does the copy.
        () => undefined,
      );
    };
    return {
      get: (sentence) => getSentenceRecord(store, sentence),
      toggleDislike: (sentence) =>
        queue((current) =>
          applySetDisliked(current, sentence, getSentenceRecord(current, sentence)?.disliked !== true, nowUtcIso()),
        ),
      markOpened: (sentences) => queue((current) => applyMarkOpened(current, sentences, nowUtcIso())),
      recordShown: (sentences, isResurfacing) =>
        queue((current) => applyRecordShown(current, sentences, nowUtcIso(), isResurfacing)),
    };
  }, [root, store]);
}
