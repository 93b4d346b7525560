import { resolve } from "node:path";
import { defineConfig } from "vitest/config";
import { fontsAndIcons } from "./build/fontsAndIcons";
import { heicWorker } from "./build/heicWorker";
import { programVersion } from "./build/programVersion";
import { thirdPartyNotices } from "./build/thirdPartyNotices";

// The interface is built into ui/dist and embedded into the host at its build. The automation
// build of the host embeds ui/dist-e2e: the "e2e" mode builds the same interface there, cut into
// the same modules as the product's (so what is measured there is what ships), and the
// "e2e-harness" mode then adds the end-to-end harness page beside it in builds of its own.
export default defineConfig(({ mode }) => {
  if (mode === "bench-floor") return benchFloor();
  const harness = mode === "e2e-harness";
  const e2e = mode === "e2e" || harness;
  const input: Record<string, string> = harness
    ? { harness: resolve(__dirname, "driver/harness.html") }
    : { index: resolve(__dirname, "index.html") };
  return {
    root: __dirname,
    base: "/",
    esbuild: { jsx: "automatic" },
    define: { "import.meta.env.VITE_NIMBREL_VERSION": JSON.stringify(programVersion()) },
    plugins: [fontsAndIcons(), heicWorker(), thirdPartyNotices()],
    build: {
      outDir: e2e ? "dist-e2e" : "dist",
      emptyOutDir: !harness,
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

// The memory benchmark's floor page (driver/reactFloor): one React component, built with the
// interface's settings beside the host build (bench/run.sh names the folder with --outDir), and
// served by the bare window.
function benchFloor() {
  return {
    root: resolve(__dirname, "driver/reactFloor"),
    base: "/",
    esbuild: { jsx: "automatic" as const },
    build: {
      outDir: resolve(__dirname, "../build/bench-react-floor"),
      emptyOutDir: true,
      target: "es2022",
      assetsInlineLimit: 0,
    },
  };
}
