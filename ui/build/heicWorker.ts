import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { parseAst, type Plugin } from "vite";

// heic2any carries its decoder worker as a string that it starts from a blob: address, which the
// page's policy refuses. This plugin copies that string, unchanged and without editing the
// package, into an asset of its own, assets/heic2any-worker-<hash>.js, which the host serves with
// a policy that allows the worker's eval and nothing else. `import url from
// "virtual:heic2any-worker"` gives the asset's address.

const MODULE_ID = "virtual:heic2any-worker";
const RESOLVED_ID = "\0" + MODULE_ID;
// The host recognises the worker by this start of its file name.
const ASSET_NAME = "heic2any-worker.js";
const DEV_PATH = "/assets/heic2any-worker-dev.js";

interface AstNode {
  type: string;
  [key: string]: unknown;
}

function isNode(value: unknown): value is AstNode {
  return typeof value === "object" && value !== null && typeof (value as AstNode).type === "string";
}

// The library declares `var workerString = "<the worker's code>";` at its top level.
function findWorkerString(node: AstNode): string | undefined {
  if (
    node.type === "VariableDeclarator" &&
    isNode(node.id) &&
    node.id.name === "workerString" &&
    isNode(node.init) &&
    node.init.type === "Literal" &&
    typeof node.init.value === "string"
  ) {
    return node.init.value;
  }
  for (const value of Object.values(node)) {
    const children = Array.isArray(value) ? value : [value];
    for (const item of children) {
      if (!isNode(item)) continue;
      const found = findWorkerString(item);
      if (found !== undefined) return found;
    }
  }
  return undefined;
}

export function readHeic2anyWorkerSource(): string {
  const libraryPath = createRequire(import.meta.url).resolve("heic2any");
  const source = findWorkerString(parseAst(readFileSync(libraryPath, "utf8")) as unknown as AstNode);
  if (source === undefined) {
    throw new Error(`heic2any's worker code was not found in ${libraryPath}; has the package changed?`);
  }
  return source;
}

export function heicWorker(): Plugin {
  let serving = false;
  let workerSource: string | undefined;
  const source = (): string => (workerSource ??= readHeic2anyWorkerSource());

  return {
    name: "nimbrel-heic-worker",
    configResolved(config) {
      serving = config.command === "serve";
    },
    resolveId(id) {
      return id === MODULE_ID ? RESOLVED_ID : undefined;
    },
    load(id) {
      if (id !== RESOLVED_ID) return undefined;
      if (serving) return `export default ${JSON.stringify(DEV_PATH)};`;
      const reference = this.emitFile({ type: "asset", name: ASSET_NAME, source: source() });
      return `export default import.meta.ROLLUP_FILE_URL_${reference};`;
    },
    configureServer(server) {
      server.middlewares.use(DEV_PATH, (_request, response) => {
        response.setHeader("Content-Type", "text/javascript");
        response.setHeader("Content-Security-Policy", "default-src 'none'; script-src 'unsafe-eval'");
        response.end(source());
      });
    },
  };
}
