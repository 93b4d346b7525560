// Lint for the interface and the benchmarks: TypeScript's recommended rules, the React hooks rules,
// no import cycles, and the layering of the interface's folders (imports only point down the list
// below). `npm run lint` runs it from the repository's root so that bench/, beside ui/, is within
// its reach; the file patterns are therefore relative to the root, the zones to ui/.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import importX from "eslint-plugin-import-x";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";

// Bottom to top. A folder may import itself and the layers below its own; folders of one layer
// may not import one another.
const LAYERS = [
  ["host"],
  ["react"],
  ["preferences"],
  ["journal"],
  ["reading", "replay", "help"],
  ["reflect", "imports"],
  ["context"],
  ["editor"],
  ["views"],
  ["commands"],
  ["app"],
];

// Where the interface starts: it mounts the App root and nothing imports it.
const TOP = ["main.tsx"];

const allFolders = LAYERS.flat();

function layerOf(folder) {
  return LAYERS.findIndex((layer) => layer.includes(folder));
}

// One zone per folder: it may not import another folder of its own layer nor any higher layer.
// Views may use one another's components (no-cycle keeps that acyclic).
const layerZones = allFolders.map((folder) => {
  const level = layerOf(folder);
  const forbidden = allFolders.filter((other) => {
    if (other === folder) return false;
    return layerOf(other) >= level;
  });
  return {
    target: `./${folder}`,
    from: [...forbidden.map((other) => `./${other}`), ...TOP.map((file) => `./${file}`), "./driver", "./e2e", "./fuzz", "../bench"],
    message: `${folder}/ may import only itself and the layers below it (see ${folder}/README.md).`,
  };
});

// The test infrastructure and the benchmarks stand outside the product: they may load any product
// module, but product code never imports them.
const outsideZones = [
  {
    target: "./driver",
    from: ["./e2e", "../bench"],
    message: "driver/ is shared by the end-to-end tests and the benchmarks; it never imports them.",
  },
  {
    target: "./e2e",
    from: ["../bench"],
    message: "e2e/ never imports the benchmarks.",
  },
  {
    target: "./fuzz",
    from: ["./driver", "./e2e", "../bench"],
    message: "fuzz/ drives the readers of outside bytes on its own; it needs no test driver.",
  },
  {
    target: ["./build"],
    from: [...allFolders.map((folder) => `./${folder}`), "./driver", "./e2e", "../bench"],
    message: "build/ holds the build's own plugins; it depends on no interface code.",
  },
];

export default tseslint.config(
  {
    ignores: ["ui/node_modules/**", "ui/dist/**", "ui/dist-e2e/**", "ui/artifacts/**"],
  },
  { files: ["ui/**/*.{js,ts,tsx}", "bench/**/*.ts"], extends: [js.configs.recommended, ...tseslint.configs.recommended] },
  {
    files: ["ui/**/*.{ts,tsx}", "bench/**/*.ts"],
    plugins: {
      "react-hooks": reactHooks,
      "import-x": importX,
    },
    settings: {
      ...importX.flatConfigs.typescript.settings,
      "import-x/resolver": undefined,
      "import-x/resolver-next": [createTypeScriptImportResolver({ project: `${import.meta.dirname}/tsconfig.json` })],
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "react-hooks/refs": "error",
      "import-x/no-cycle": ["error", { ignoreExternal: true, includeTypes: true }],
      "import-x/no-restricted-paths": ["error", { basePath: import.meta.dirname, zones: [...layerZones, ...outsideZones] }],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
);
