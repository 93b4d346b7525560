import { readFileSync } from "node:fs";

// The program's version is set in one place, the CMake project's VERSION. The host's build hands
// it to the interface's build (VITE_NIMBREL_VERSION), as it does the update feed's origin; a
// build or test run started in ui/ alone reads the same line.
export function programVersion(env: NodeJS.ProcessEnv = process.env): string {
  const given = env.VITE_NIMBREL_VERSION;
  if (given) return given;
  const cmake = readFileSync(new URL("../../CMakeLists.txt", import.meta.url), "utf8");
  const version = /^project\(nimbrel VERSION (\d+(?:\.\d+)*)[\s)]/m.exec(cmake)?.[1];
  if (version === undefined) throw new Error("CMakeLists.txt sets no project VERSION for nimbrel");
  return version;
}
