// Reading the analysis server's JSON answers, and telling a server that cannot be reached
// from one that answered with an error. Paths are relative ("/api/..."): index.html routes
// them to the server when the page is not served by it.

// Whether `error` (thrown by fetch) means the server could not be reached at all.
export { isNetworkFailure } from "../lib/dashboard";

// The parsed JSON body of GET `path`, whatever the status (error answers carry {"detail"}).
// Throws what fetch throws when the server cannot be reached, and an Error naming the status
// when the body is not JSON.
export async function getJson(path: string, init?: RequestInit): Promise<unknown> {
  const response = await fetch(path, init);
  const text = await response.text();
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new Error(`${path} answered ${response.status} without JSON`);
  }
}

// The parsed JSON answer of POST `path` with `body` as JSON (none when `body` is undefined).
// Throws like getJson.
export async function postJson(path: string, body?: unknown, init?: RequestInit): Promise<unknown> {
  const headers = body === undefined ? undefined : { "Content-Type": "application/json" };
  return getJson(path, {
    method: "POST",
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
    ...init,
  });
}

// The `detail` text of an error answer, or null when `body` is no error answer.
export function detailOf(body: unknown): string | null {
  if (body !== null && typeof body === "object" && "detail" in body) {
    const detail = (body as { detail: unknown }).detail;
    return typeof detail === "string" ? detail : JSON.stringify(detail);
  }
  return null;
}
