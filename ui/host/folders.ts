// Where the journal is kept across runs: the journal folder and the optional capture folder as
// paths in the host's settings store, and the native folder chooser that picks them.
import { invoke } from "./bridge";
import { desktopHandle } from "./storage";
import type { DirHandle } from "./storage";

export const SETTINGS_STORE_FILE = "nimbrel.json";
export const ROOT_PATH_KEY = "rootPath";
export const CAPTURE_PATH_KEY = "capturePath";

interface SettingsStore {
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
  save(): Promise<void>;
}

// Every call asks the host to load the file; the host hands back the store it already has open,
// so every caller shares one store and sees the others' changes.
export async function openSettingsStore(): Promise<SettingsStore> {
  const rid = await invoke<number>("plugin:store|load", {
    path: SETTINGS_STORE_FILE,
    options: { autoSave: true, defaults: {} },
  });
  return {
    get: async (key) => {
      const [value, exists] = await invoke<[unknown, boolean]>("plugin:store|get", { rid, key });
      return exists ? value : undefined;
    },
    set: async (key, value) => {
      await invoke("plugin:store|set", { rid, key, value });
    },
    delete: (key) => invoke<boolean>("plugin:store|delete", { rid, key }),
    save: async () => {
      await invoke("plugin:store|save", { rid });
    },
  };
}

// Only a non-empty text is a folder: an empty path would join into folders at the top of the disk.
function folderFrom(value: unknown): DirHandle | null {
  return typeof value === "string" && value !== "" ? desktopHandle(value) : null;
}

async function saveFolder(key: string, handle: DirHandle): Promise<void> {
  const store = await openSettingsStore();
  await store.set(key, handle.dir.path);
  // Saved at once: the choice must survive a crash before the timed save comes round.
  await store.save();
}

async function loadFolder(key: string): Promise<DirHandle | null> {
  const store = await openSettingsStore();
  return folderFrom(await store.get(key));
}

export function saveRootFolder(handle: DirHandle): Promise<void> {
  return saveFolder(ROOT_PATH_KEY, handle);
}

// The element in which the host writes the settings the first screen depends on, as they stood
// when it served the page.
const START_DATA_ELEMENT_ID = "shell-start-data";

/**
 * The host's start data: the settings the page was served with, read without a round trip;
 * `undefined` when the page carries none.
 */
export function startData(): Record<string, unknown> | undefined {
  const text = typeof document === "undefined" ? null : document.getElementById(START_DATA_ELEMENT_ID)?.textContent;
  if (!text) return undefined;
  try {
    const data: unknown = JSON.parse(text);
    return typeof data === "object" && data !== null && !Array.isArray(data) ? (data as Record<string, unknown>) : undefined;
  } catch {
    return undefined;
  }
}

/**
 * The journal folder stored when the page was served, read without a round trip to the host:
 * `null` when none is stored, `undefined` when the page carries no start data (ask the store).
 */
export function rootFolderAtStart(): DirHandle | null | undefined {
  const data = startData();
  if (!data || !(ROOT_PATH_KEY in data)) return undefined;
  return folderFrom(data[ROOT_PATH_KEY]);
}

export function loadRootFolder(): Promise<DirHandle | null> {
  return loadFolder(ROOT_PATH_KEY);
}

export function saveCaptureFolder(handle: DirHandle): Promise<void> {
  return saveFolder(CAPTURE_PATH_KEY, handle);
}

export function loadCaptureFolder(): Promise<DirHandle | null> {
  return loadFolder(CAPTURE_PATH_KEY);
}

export async function clearCaptureFolder(): Promise<void> {
  const store = await openSettingsStore();
  await store.delete(CAPTURE_PATH_KEY);
  await store.save();
}

export async function pickFolder(): Promise<DirHandle | null> {
  const answer = await invoke<unknown>("plugin:dialog|open", {
    options: { directory: true, multiple: false },
  });
  return folderFrom(answer);
}

export function pickImportFolder(): Promise<DirHandle | null> {
  return pickFolder();
}
