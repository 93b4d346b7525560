// A private X display for one session: Xvfb with one 1280 x 800 screen and openbox on it, so that
// placement, maximizing and window frames behave as on a desktop.
import type { ChildProcess } from "node:child_process";
import { endProcess, run, startProcess, waitUntil } from "./processes";

export interface VirtualDisplay {
  display: string;
  stop(): Promise<void>;
}

export async function startDisplay(env: NodeJS.ProcessEnv): Promise<VirtualDisplay> {
  // -displayfd lets the server pick a free display number itself, so parallel runs never race
  // for one.
  const server = startProcess(
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
    { env, stdio: ["ignore", "ignore", "pipe", "pipe"] },
  );
  let windowManager: ChildProcess | undefined;
  const stop = async () => {
    await endProcess(windowManager);
    await endProcess(server);
  };
  try {
    const display = `:${await readDisplayNumber(server)}`;
    const displayEnv = { ...env, DISPLAY: display };
    windowManager = startProcess("openbox", ["--sm-disable"], { env: displayEnv, stdio: "ignore" });
    // The current desktop is a window manager's property: xdotool can read it only once openbox
    // manages the display. On a busy machine openbox sometimes ends while it takes the display
    // over; start it again rather than fail the session.
    await waitUntil(
      async () => {
        if (windowManager && (windowManager.exitCode !== null || windowManager.signalCode !== null)) {
          windowManager = startProcess("openbox", ["--sm-disable"], { env: displayEnv, stdio: "ignore" });
          return undefined;
        }
        return (await run("xdotool", ["get_desktop"], displayEnv)).trim() !== "";
      },
      "openbox to manage the display",
      30_000,
    );
    return { display, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

function readDisplayNumber(server: ChildProcess): Promise<string> {
  return new Promise((resolve, reject) => {
    let text = "";
    let errors = "";
    const numberPipe = server.stdio[3] as NodeJS.ReadableStream;
    numberPipe.setEncoding("utf8");
    numberPipe.on("data", (chunk: string) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    server.stderr?.setEncoding("utf8");
    server.stderr?.on("data", (chunk: string) => (errors += chunk));
    server.once("exit", (code) => reject(new Error(`Xvfb ended (${code}) before it was ready: ${errors.trim()}`)));
    server.once("error", reject);
  });
}
