import { promises as fs } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, expect, it } from "vitest";
import { desktopHandle, type DirHandle } from "../host/storage";
import { nodeFileCommands } from "../host/testing/nodeFileService";
import { installNodeHost, type NodeHost } from "../host/testing/nodeHost";
import { createIndexWriter } from "./indexWriter";
import { readIndex, type EntryMeta } from "./journalIndex";

let host: NodeHost;
let root: DirHandle;
beforeEach(async () => {
  host = await installNodeHost();
  root = desktopHandle(host.root);
});
afterEach(async () => {
  await host.dispose();
});

const record = (id: string): EntryMeta => ({
  id,
  filename: `2024/2024-01-01_000000_${id}.md`,
  created: "2024-01-01T00:00:00.000+00:00",
  modified: "2024-01-01T00:00:00.000+00:00",
  source: "written",
  preview: id,
  hasPhotos: false,
  highlights: [],
});

it("applies every change to the latest list, so changes made from one stale copy all survive", async () => {
  const heard: EntryMeta[][] = [];
  const writer = createIndexWriter(root, [], (list) => heard.push(list));
  await Promise.all(["a", "b", "c"].map((id) => writer.update((latest) => [...latest, record(id)])));
  expect((await readIndex(root)).map((meta) => meta.id)).toEqual(["a", "b", "c"]);
  expect(heard.at(-1)?.map((meta) => meta.id)).toEqual(["a", "b", "c"]);
});

it("lets a reload wait for the write queued before it, so a late read never moves the list back", async () => {
  const writer = createIndexWriter(root, [], () => {});
  // The save's write is slow; the reload is asked for while it is still under way.
  let releaseWrite: () => void = () => {};
  const writeHeld = new Promise<void>((resolve) => (releaseWrite = resolve));
  host.override("plugin:fs|write_text_file", async (request) => {
    await writeHeld;
    return nodeFileCommands["plugin:fs|write_text_file"](request);
  });
  const save = writer.update((latest) => [...latest, record("saved")]);
  const reload = writer.reload();
  await new Promise((resolve) => setTimeout(resolve, 50));
  releaseWrite();
  await Promise.all([save, reload]);
  expect(writer.current().map((meta) => meta.id)).toEqual(["saved"]);
  const onDisk = JSON.parse(await fs.readFile(join(host.root, "meta", "index.json"), "utf8"));
  expect(onDisk.metas.map((meta: EntryMeta) => meta.id)).toEqual(["saved"]);
});

it("keeps a change whose write failed and carries it to the file with the next write", async () => {
  const writer = createIndexWriter(root, [], () => {});
  host.override("plugin:fs|write_text_file", async () => {
    throw "No space left on device (os error 28)";
  });
  await expect(writer.update((latest) => [...latest, record("first")])).rejects.toBe("No space left on device (os error 28)");
  host.override("plugin:fs|write_text_file", null);
  await writer.update((latest) => [...latest, record("second")]);
  expect((await readIndex(root)).map((meta) => meta.id)).toEqual(["first", "second"]);
});
