// The engagement store on disk: one small JSON file in the journal folder
// (reflect/engagement.json) that travels with the journal. A file this version cannot use is
// reported as such, so that it can be set aside before anything replaces it.
import { dirExists, ensureDir, openDir, readBlob, readText, writeBlob, writeText, type DirHandle } from "../host/storage";
import {
  emptyEngagementStore,
  ENGAGEMENT_VERSION,
  withMember,
  type EngagementStore,
  type SentenceEngagement,
} from "./engagementRecords";

export const ENGAGEMENT_DIR = "reflect";
export const ENGAGEMENT_FILE = "engagement.json";

const LEGACY_MEMBERS = ["liked", "comment"] as const;

export type FileRead =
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

export async function readEngagementFile(root: DirHandle): Promise<FileRead> {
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
export async function setAsideDamagedFile(root: DirHandle): Promise<void> {
  const folder = await ensureDir(root, ENGAGEMENT_DIR);
  if (!(await dirExists(folder, ENGAGEMENT_FILE))) return;
  const bytes = await readBlob(folder, ENGAGEMENT_FILE);
  await writeBlob(folder, `engagement.damaged-${compactUtcStamp(new Date())}.json`, bytes);
}
