// The desktop's clipboard as the Node host answers it in tests: the formats offered and the bytes
// of each, with null for a format that is not there.
import type { NodeHost } from "./nodeHost";

export function offerClipboard(host: NodeHost, clipboard: Record<string, Uint8Array>): void {
  host.override("plugin:clipboard|available_formats", async () => ({ kind: "json", value: Object.keys(clipboard) }));
  host.override("plugin:clipboard|read_format", async (request) => {
    const format = (request.args as { format: string }).format;
    return format in clipboard ? { kind: "bytes", bytes: clipboard[format] } : { kind: "json", value: null };
  });
}
