// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  BRIDGE_EVENT,
  invoke,
  invokeBytes,
  invokeWithBytes,
  listen,
  setBridgeTransport,
} from "./bridge";
import type { BridgeRequest } from "./bridge";
import { installNodeHost } from "./testing/nodeHost";

afterEach(() => {
  vi.unstubAllGlobals();
  setBridgeTransport(null);
});

describe("the engine's transport", () => {
  function answering(response: Response) {
    const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => response);
    vi.stubGlobal("fetch", fetchMock);
    return fetchMock;
  }

  it("posts JSON arguments to the command's address and parses a JSON answer", async () => {
    const fetchMock = answering(
      new Response("[1,true]", { headers: { "Content-Type": "application/json" } }),
    );
    expect(await invoke("plugin:store|get", { rid: 1, key: "rootPath" })).toEqual([1, true]);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("ipc://localhost/plugin%3Astore%7Cget");
    expect(init.method).toBe("POST");
    expect(init.body).toBe('{"rid":1,"key":"rootPath"}');
    expect(new Headers(init.headers).get("Content-Type")).toBe("application/json");
  });

  it("sends bytes as a typed array with the arguments in the query", async () => {
    const fetchMock = answering(
      new Response("null", { headers: { "Content-Type": "application/json" } }),
    );
    const bytes = new Uint8Array([1, 2, 3]);
    await invokeWithBytes("plugin:fs|write_file", { path: "/j/a b.md" }, bytes);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(
      `ipc://localhost/plugin%3Afs%7Cwrite_file?args=${encodeURIComponent('{"path":"/j/a b.md"}')}`,
    );
    expect(init.body).toBe(bytes);
    expect(new Headers(init.headers).get("Content-Type")).toBe("application/octet-stream");
  });

  it("hands byte answers back as bytes", async () => {
    answering(
      new Response(new Uint8Array([0xef, 0xbb, 0xbf]), {
        headers: { "Content-Type": "application/octet-stream" },
      }),
    );
    expect(Array.from(await invokeBytes("plugin:fs|read_file", { path: "/j/a" }))).toEqual([
      0xef, 0xbb, 0xbf,
    ]);
  });

  it("rejects with the host's error text as a string", async () => {
    answering(new Response("Command plugin:window|set_size not allowed by ACL", { status: 400 }));
    await expect(invoke("plugin:window|set_size")).rejects.toBe(
      "Command plugin:window|set_size not allowed by ACL",
    );
  });

  it("a transport that throws an Error still rejects with text", async () => {
    setBridgeTransport(async (_request: BridgeRequest) => {
      throw new Error("gone");
    });
    await expect(invoke("set_menu_hidden", { hidden: true })).rejects.toBe("gone");
  });
});

it("listen delivers only its own event until unlistened, and tells the host both ways", async () => {
  const host = await installNodeHost();
  try {
    const payloads: unknown[] = [];
    const unlisten = listen<string>("nimbrel:menu", (event) => payloads.push(event.payload));
    host.emit("nimbrel:menu", "new-entry");
    host.emit("nimbrel:other", "ignored");
    // What the host's injected script dispatches, as the real page sees it.
    const detail = { event: "nimbrel:menu", payload: "settings" };
    window.dispatchEvent(new CustomEvent(BRIDGE_EVENT, { detail }));
    unlisten();
    host.emit("nimbrel:menu", "go-reflect");
    expect(payloads).toEqual(["new-entry", "settings"]);
    await vi.waitFor(() =>
      expect(host.calls.map((call) => [call.command, call.args])).toEqual([
        ["plugin:event|listen", { event: "nimbrel:menu" }],
        ["plugin:event|unlisten", { event: "nimbrel:menu", eventId: 1 }],
      ]),
    );
  } finally {
    await host.dispose();
  }
});
