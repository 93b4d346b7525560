import { resolve } from "node:path";
import { defineConfig } from "vitest/config";
import { fontsAndIcons } from "./build/fontsAndIcons";
import { heicWorker } from "./build/heicWorker";
import { thirdPartyNotices } from "./build/thirdPartyNotices";

// The interface is built into ui/dist and embedded into the host at its build. The "e2e" mode
// builds the same interface plus the end-to-end harness page into ui/dist-e2e, which only the
// automation build of the host embeds.
export default defineConfig(({ mode }) => {
  const e2e = mode === "e2e";
  const input: Record<string, string> = { index: resolve(__dirname, "index.html") };
  if (e2e) input.harness = resolve(__dirname, "driver/harness.html");
  return {
    root: __dirname,
    base: "/",
    esbuild: { jsx: "automatic" },
    plugins: [fontsAndIcons(), heicWorker(), thirdPartyNotices()],
    build: {
      outDir: e2e ? "dist-e2e" : "dist",
      emptyOutDir: true,
      target: "es2022",
      assetsInlineLimit: 0,
      rollupOptions: {
        input,
      },
    },
    test: {
      include: ["**/*.test.ts", "**/*.test.tsx"],
      exclude: ["node_modules/**", "dist/**", "dist-e2e/**", "e2e/**", "driver/**"],
      environment: "node",
      // Some suites wait on real debounce timers against a real folder; a loaded machine must
      // slow them down, not fail them.
      testTimeout: 20_000,
      setupFiles: ["./vitest.setup.ts"],
    },
  };
});
