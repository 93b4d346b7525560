// The interface's one road to the host: named commands with JSON arguments, answered with JSON or
// raw bytes, plus events the host pushes into the page. The host's failures arrive as its own
// error text, and callers get exactly that string as the rejection value (not an Error), because
// the views show host messages as they stand. Beside the text each failure has a kind, for the
// few callers that act on what went wrong (`invokeSettled`).
//
// The transport is swappable so that tests can run the real storage code against a Node
// implementation of the host (see ./testing/nodeHost.ts).
import { errorText } from "./errorText";

// Its home is errorText.ts; nothing imports it from the bridge now, but the name stays here.
export { errorText } from "./errorText";

export interface BridgeRequest {
  command: string;
  args?: unknown;
  // Present for commands that carry raw bytes; the JSON arguments then travel beside them.
  bytes?: Uint8Array;
}

export type BridgeAnswer = { kind: "json"; value: unknown } | { kind: "bytes"; bytes: Uint8Array };

// What kind of failure the host reports, as its file service names them; "other" for anything it
// does not name (and for failures that never reached it).
export type HostErrorKind =
  | "not_found"
  | "permission_denied"
  | "exists"
  | "not_a_directory"
  | "is_a_directory"
  | "not_empty"
  | "invalid"
  | "unsupported"
  | "too_large"
  | "io"
  | "other";

const HOST_ERROR_KINDS: ReadonlySet<string> = new Set<HostErrorKind>([
  "not_found",
  "permission_denied",
  "exists",
  "not_a_directory",
  "is_a_directory",
  "not_empty",
  "invalid",
  "unsupported",
  "too_large",
  "io",
  "other",
]);

export interface HostError {
  message: string;
  kind: HostErrorKind;
}

// A command's outcome with the failure's kind kept.
export type HostOutcome<T> = { ok: true; value: T } | { ok: false; error: HostError };

// The response header in which the host names a failure's kind.
export const ERROR_KIND_HEADER = "Nimbrel-Error-Kind";

export function hostError(message: string, kind: HostErrorKind): HostError {
  return { message, kind };
}

function isHostError(value: unknown): value is HostError {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as HostError).message === "string" &&
    HOST_ERROR_KINDS.has((value as HostError).kind)
  );
}

function errorKind(text: string | null): HostErrorKind {
  return text !== null && HOST_ERROR_KINDS.has(text) ? (text as HostErrorKind) : "other";
}

// Resolves with the host's answer or rejects with the host's failure: a `HostError`, or its text
// alone as a string (kind "other").
export type BridgeTransport = (request: BridgeRequest) => Promise<BridgeAnswer>;

export interface BridgeEvent<T> {
  event: string;
  payload: T;
}

// The DOM event that the host's injected bridge script dispatches on `window` for every host
// event; its detail is {event, payload} with the payload already parsed.
export const BRIDGE_EVENT = "nimbrel-bridge-event";

const COMMAND_ORIGIN = "ipc://localhost";

export const fetchTransport: BridgeTransport = async ({ command, args, bytes }) => {
  let url = `${COMMAND_ORIGIN}/${encodeURIComponent(command)}`;
  let init: RequestInit;
  if (bytes) {
    // Bytes go as a typed array: a Blob body crashes the engine's custom-scheme handler.
    if (args !== undefined) url += `?args=${encodeURIComponent(JSON.stringify(args))}`;
    init = {
      method: "POST",
      headers: { "Content-Type": "application/octet-stream" },
      body: bytes as Uint8Array<ArrayBuffer>,
    };
  } else {
    init = {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args ?? {}),
    };
  }
  let response: Response;
  try {
    response = await fetch(url, init);
  } catch (error) {
    throw `${command}: the host did not answer (${errorText(error)})`;
  }
  if (!response.ok) {
    throw hostError(await response.text(), errorKind(response.headers.get(ERROR_KIND_HEADER)));
  }
  const type = response.headers.get("Content-Type") ?? "";
  if (type.startsWith("application/octet-stream")) {
    return { kind: "bytes", bytes: new Uint8Array(await response.arrayBuffer()) };
  }
  const text = await response.text();
  return { kind: "json", value: text === "" ? null : JSON.parse(text) };
};

let transport: BridgeTransport = fetchTransport;

// Replaces the transport (tests); null puts the engine's own back. Returns the one it replaced.
export function setBridgeTransport(next: BridgeTransport | null): BridgeTransport {
  const previous = transport;
  transport = next ?? fetchTransport;
  return previous;
}

async function send(request: BridgeRequest): Promise<BridgeAnswer> {
  try {
    return await transport(request);
  } catch (error) {
    throw isHostError(error) ? error.message : errorText(error);
  }
}

export async function invoke<T>(command: string, args?: unknown): Promise<T> {
  const answer = await send({ command, args });
  return (answer.kind === "json" ? answer.value : answer.bytes) as T;
}

// As `invoke`, but a failure is an answer with its kind rather than a rejection.
export async function invokeSettled<T>(command: string, args?: unknown): Promise<HostOutcome<T>> {
  try {
    const answer = await transport({ command, args });
    return { ok: true, value: (answer.kind === "json" ? answer.value : answer.bytes) as T };
  } catch (error) {
    return { ok: false, error: isHostError(error) ? error : hostError(errorText(error), "other") };
  }
}

export async function invokeBytes(command: string, args?: unknown): Promise<Uint8Array> {
  const answer = await send({ command, args });
  if (answer.kind === "bytes") return answer.bytes;
  throw `${command}: the host answered JSON where bytes were expected`;
}

export async function invokeWithBytes<T>(
  command: string,
  args: unknown,
  bytes: Uint8Array,
): Promise<T> {
  const answer = await send({ command, args, bytes });
  return (answer.kind === "json" ? answer.value : answer.bytes) as T;
}

// Starts delivering the host's `event` to `handler` at once and returns the function that stops
// it. The host is told about the listener in the background; a failed registration is only
// logged, since the page still receives whatever the host emits.
export function listen<T>(event: string, handler: (event: BridgeEvent<T>) => void): () => void {
  const onBridgeEvent = (domEvent: Event) => {
    const detail = (domEvent as CustomEvent<{ event?: unknown; payload?: unknown }>).detail;
    if (detail && detail.event === event) handler({ event, payload: detail.payload as T });
  };
  window.addEventListener(BRIDGE_EVENT, onBridgeEvent);
  const registration = invoke<number>("plugin:event|listen", { event }).catch((error) => {
    console.error("[bridge] listen failed", event, error);
    return null;
  });
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    window.removeEventListener(BRIDGE_EVENT, onBridgeEvent);
    void registration.then((eventId) => {
      if (eventId === null) return;
      invoke("plugin:event|unlisten", { event, eventId }).catch(() => undefined);
    });
  };
}
