// A failure as text for a message or a log line: the host's own text (its failures arrive as
// strings), an Error's message, or whatever else was thrown. With a fallback, a failure that
// carries no text of its own reads as the fallback instead.
export function errorText(error: unknown, fallback?: string): string {
  if (typeof error === "string") return error !== "" || fallback === undefined ? error : fallback;
  if (error instanceof Error) return error.message !== "" || fallback === undefined ? error.message : fallback;
  return fallback ?? String(error);
}
