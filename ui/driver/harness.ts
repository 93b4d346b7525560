// Exposes the interface's modules to end-to-end tests, which load them through WebDriver's
// executeAsyncScript in the real engine: `await window.__nimbrelTest.load("host/storage.ts")`.
// Only the automation build of the host embeds this page.
const loaders = import.meta.glob([
  "../*/**/*.ts",
  "../*/**/*.tsx",
  "!../**/*.test.ts",
  "!../**/*.test.tsx",
  "!../**/*.e2e.ts",
  "!../**/*.d.ts",
  "!../**/testing/**",
  "!../driver/**",
  "!../build/**",
  "!../fuzz/**",
  "!../e2e/**",
  "!../node_modules/**",
  "!../dist/**",
  "!../dist-e2e/**",
]);

// React itself, so tests can mount components with the same copy the components use.
const libraries: Record<string, () => Promise<unknown>> = {
  react: () => import("react"),
  "react-dom/client": () => import("react-dom/client"),
  "react-dom": () => import("react-dom"),
};

async function load(path: string): Promise<Record<string, unknown>> {
  const loader = libraries[path] ?? loaders[`../${path}`];
  if (!loader) throw new Error(`no module ${path}`);
  return (await loader()) as Record<string, unknown>;
}

declare global {
  interface Window {
    __nimbrelTest: { load: typeof load };
  }
}

window.__nimbrelTest = { load };
