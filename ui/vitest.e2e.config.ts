import { defineConfig } from "vitest/config";

// End-to-end tests drive the real program under Xvfb through WebKitWebDriver. Each session owns a
// display, a window manager and a program, so files run one after another and get time to start.
export default defineConfig({
  root: __dirname,
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    globalSetup: ["driver/globalSetup.ts"],
    setupFiles: ["driver/programLogs.ts"],
    pool: "forks",
    fileParallelism: false,
    testTimeout: 180_000,
    hookTimeout: 180_000,
    teardownTimeout: 60_000,
  },
});
