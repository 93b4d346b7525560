// The bridge's costs in the real program: the round trip of a small command, an autosave (a 20 KB
// entry written to its temporary sibling and renamed over itself, flushed to the disk), and the
// transfer of a 10 MB file each way, measured inside the page with the interface's own kind of request. Their
// floor, in the same run: the same requests to a custom scheme that does no work at all (the bare
// window of bench/bare_host.cpp hands out and takes in raw bytes), so each ratio is what the bridge
// adds to what the engine's custom schemes cost anyway.
// Run it with `bench/run.sh bridge`; it prints figures and asserts nothing.
import { inPage, startNimbrel, type NimbrelSession } from "../ui/driver/nimbrel";

// The page's clock ticks in whole milliseconds, so small calls are timed in batches.
const smallCalls = 1000;
const batch = 20;
const transferRounds = 5;
const transferBytes = 10 * 1024 * 1024;
const autosaveRounds = 200;
const autosaveBytes = 20 * 1024;

interface Timings {
  roundTrip: { appCommand: number[]; fileCommand: number[] };
  autosave: number[];
  write: number[];
  read: number[];
  readBack: { length: number; same: boolean };
}

// Runs in the page: every request is sent exactly as the interface's bridge client sends it.
// With \`raw\` every request goes to the bare window's scheme instead: small commands and writes to
// its sink, which reads the body whole, and reads from its byte source.
const measure = `async (_load, smallCalls, batch, rounds, bytes, folder, raw, autosaveRounds, autosaveBytes) => {
  const address = (command, query) => {
    if (raw) return command === "plugin:fs|read_file" ? "bare://localhost/bytes?" + bytes : "bare://localhost/sink";
    return "ipc://localhost/" + encodeURIComponent(command) + (query ? "?args=" + encodeURIComponent(JSON.stringify(query)) : "");
  };
  const call = async (command, args) => {
    const response = await fetch(address(command), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
    if (!response.ok) throw new Error(command + ": " + (await response.text()));
    return response;
  };
  const timed = async (work) => {
    const start = performance.now();
    await work();
    return performance.now() - start;
  };

  const perCall = async (command, args) => {
    const samples = [];
    for (let done = 0; done < smallCalls; done += batch) {
      const elapsed = await timed(async () => {
        for (let i = 0; i < batch; i++) await (await call(command, args)).text();
      });
      samples.push(elapsed / batch);
    }
    return samples;
  };
  const appCommand = await perCall("set_traffic_lights_hidden", { hidden: false });
  const fileCommand = await perCall("plugin:fs|exists", { path: folder });

  const entryPath = folder + "/entry.md";
  const entryBytes = new TextEncoder().encode("A line of an entry.\\n".repeat(autosaveBytes / 20));
  const autosave = [];
  for (let round = 0; round < autosaveRounds; round += batch) {
    const elapsed = await timed(async () => {
      for (let i = 0; i < batch; i++) {
        const written = await fetch(address("plugin:fs|write_text_file", { path: entryPath + ".nimbrel-tmp" }), {
          method: "POST",
          headers: { "Content-Type": "application/octet-stream" },
          body: entryBytes,
        });
        if (!written.ok) throw new Error("write_text_file: " + (await written.text()));
        await (await call("plugin:fs|rename", { oldPath: entryPath + ".nimbrel-tmp", newPath: entryPath })).text();
      }
    });
    autosave.push(elapsed / batch);
  }

  const data = new Uint8Array(bytes);
  for (let offset = 0; offset < bytes; offset += 65536) crypto.getRandomValues(data.subarray(offset, offset + 65536));
  const path = folder + "/ten-megabytes.bin";
  const write = [];
  const read = [];
  let readBack = new Uint8Array(0);
  for (let round = 0; round < rounds; round++) {
    write.push(await timed(async () => {
      const response = await fetch(address("plugin:fs|write_file", { path }), {
        method: "POST",
        headers: { "Content-Type": "application/octet-stream" },
        body: data,
      });
      if (!response.ok) throw new Error("write_file: " + (await response.text()));
    }));
    read.push(await timed(async () => {
      readBack = new Uint8Array(await (await call("plugin:fs|read_file", { path })).arrayBuffer());
    }));
  }
  let same = readBack.length === data.length;
  for (let i = 0; !raw && same && i < data.length; i += 4099) same = readBack[i] === data[i];
  return { roundTrip: { appCommand, fileCommand }, autosave, write, read, readBack: { length: readBack.length, same } };
}`;

function percentile(samples: number[], fraction: number): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))];
}

const ms = (value: number) => `${value.toFixed(value < 10 ? 2 : 0)} ms`;
const megabytesPerSecond = (milliseconds: number) => `${(transferBytes / 1024 / 1024 / (milliseconds / 1000)).toFixed(1)} MB/s`;

async function timingsIn(session: NimbrelSession, raw: boolean): Promise<Timings> {
  const timings = await inPage<Timings>(
    session,
    measure,
    smallCalls,
    batch,
    transferRounds,
    transferBytes,
    session.home,
    raw,
    autosaveRounds,
    autosaveBytes,
  );
  if (!timings.readBack.same || timings.readBack.length !== transferBytes)
    throw new Error(`read_file gave back ${timings.readBack.length} bytes that differ from those written`);
  return timings;
}

async function measured(binary: string | undefined, raw: boolean): Promise<Timings> {
  if (binary) process.env.NIMBREL_BINARY = binary;
  const session = await startNimbrel(raw ? {} : { page: "driver/harness.html" });
  try {
    return await timingsIn(session, raw);
  } finally {
    await session.stop();
  }
}

async function main(): Promise<void> {
  const program = process.env.NIMBREL_BINARY;
  const bare = process.env.NIMBREL_BARE_HOST;
  if (!bare) throw new Error("NIMBREL_BARE_HOST must name the bare window (bench/run.sh builds and sets it)");
  const timings = await measured(program, false);
  const floor = await measured(bare, true);
  const row = (name: string, subject: number, base: number, shown: (value: number) => string) =>
    console.log(`  ${name.padEnd(36)} ${shown(subject).padEnd(22)} floor ${shown(base).padEnd(22)} ${(subject / base).toFixed(2)}x`);

  console.log(`bridge round trip, ${smallCalls} calls in sequence, per call over batches of ${batch} (median / 95th percentile),`);
  console.log(`against the same POST to a bare custom scheme in the same run:`);
  for (const [name, samples] of [
    ["application command (main thread)", timings.roundTrip.appCommand],
    ["plugin:fs|exists (worker pool)", timings.roundTrip.fileCommand],
  ] as const) {
    const base = floor.roundTrip.appCommand;
    console.log(
      `  ${name.padEnd(36)} ${ms(percentile(samples, 0.5))} / ${ms(percentile(samples, 0.95))}`.padEnd(60) +
        ` floor ${ms(percentile(base, 0.5))} / ${ms(percentile(base, 0.95))}   ${(percentile(samples, 0.5) / percentile(base, 0.5)).toFixed(2)}x`,
    );
  }
  console.log(`an autosave, ${autosaveRounds} in sequence, per save over batches of ${batch} (median), against the same two requests to a bare custom scheme:`);
  row("20 KB written, renamed, flushed", percentile(timings.autosave, 0.5), percentile(floor.autosave, 0.5), ms);
  console.log(`10 MB through the bridge, ${transferRounds} rounds (median), against raw bytes of a bare custom scheme:`);
  row("write_file", percentile(timings.write, 0.5), percentile(floor.write, 0.5), (v) => `${ms(v)} (${megabytesPerSecond(v)})`);
  row("read_file", percentile(timings.read, 0.5), percentile(floor.read, 0.5), (v) => `${ms(v)} (${megabytesPerSecond(v)})`);
}

main().then(
  () => process.exit(0),
  (error: unknown) => {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  },
);
