// Exposes the interface's modules to end-to-end tests, which load them through WebDriver's
// executeAsyncScript in the real engine: `await window.__nimbrelTest.load("storage/storage.ts")`.
// Only the automation build of the host embeds this page.
const loaders = import.meta.glob([
  "../storage/*.ts",
  "../storage/*.tsx",
  "../journal/*.ts",
  "../journal/*.tsx",
  "../editor/*.ts",
  "../editor/*.tsx",
  "../views/*.tsx",
  "../commands/*.ts",
  "../commands/*.tsx",
  "!../**/*.test.ts",
  "!../**/*.test.tsx",
]);

async function load(path: string): Promise<Record<string, unknown>> {
  const loader = loaders[`../${path}`];
  if (!loader) throw new Error(`no module ${path}`);
  return (await loader()) as Record<string, unknown>;
}

declare global {
  interface Window {
    __nimbrelTest: { load: typeof load };
  }
}

window.__nimbrelTest = { load };
