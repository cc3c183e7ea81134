// Where the pages' /api requests go, and the fetch wrapper that sends them there, run against a
// stand-in window.
import { describe, expect, test } from "vitest";
import { apiServerFor, installApiRouting } from "./routing";

describe("which server a page's /api requests reach", () => {
  test.each([
    ["served by the server on its default port", "http://127.0.0.1:8765/", undefined, null],
    ["served by the server on another port", "http://127.0.0.1:8766/", undefined, null],
    [
      "served on another port, an address given",
      "http://localhost:5173/",
      "http://127.0.0.1:9000",
      null,
    ],
    ["served over https", "https://127.0.0.1:8765/", undefined, null],
    [
      "the app's scheme, no address given",
      "feltwise://app/index.html",
      undefined,
      "http://127.0.0.1:8765",
    ],
    [
      "the app's scheme, the app's address",
      "feltwise://app/index.html",
      "http://127.0.0.1:8766",
      "http://127.0.0.1:8766",
    ],
    [
      "a file, localhost with a slash",
      "file:///opt/feltwise/index.html",
      "http://localhost:9123/",
      "http://localhost:9123",
    ],
    [
      "another host is refused",
      "feltwise://app/",
      "http://example.org:8766",
      "http://127.0.0.1:8765",
    ],
    ["https is refused", "feltwise://app/", "https://127.0.0.1:8766", "http://127.0.0.1:8765"],
    ["no port is refused", "feltwise://app/", "http://127.0.0.1", "http://127.0.0.1:8765"],
    [
      "a port out of range is refused",
      "feltwise://app/",
      "http://127.0.0.1:70000",
      "http://127.0.0.1:8765",
    ],
    ["a path is refused", "feltwise://app/", "http://127.0.0.1:8766/api", "http://127.0.0.1:8765"],
    ["a number is refused", "file:///index.html", 8766, "http://127.0.0.1:8765"],
  ])("%s", (_name, page, given, server) => {
    expect(apiServerFor(page, given)).toBe(server);
  });
});

interface Call {
  url: string;
  method: string;
  init: RequestInit | undefined;
}

// A window at `href` (with the app's address `given`, if any) whose routing is installed;
// answers its fetch and the calls that reached the original fetch (each answered with an
// empty 200).
function pageAt(href: string, given?: unknown) {
  const calls: Call[] = [];
  const win = {
    location: { href },
    feltwiseServer: given,
    fetch: (async (input: RequestInfo | URL, init?: RequestInit) => {
      const isRequest = input instanceof Request;
      calls.push({
        url: isRequest ? input.url : String(input),
        method: isRequest ? input.method : (init?.method ?? "GET"),
        init,
      });
      return new Response("");
    }) as typeof fetch,
  };
  installApiRouting(win);
  return { fetch: win.fetch, calls };
}

describe("request routing", () => {
  test.each([
    [
      "served by the server on another port: nothing changes",
      "http://127.0.0.1:8766/",
      undefined,
      "/api/summary",
      "/api/summary",
    ],
    [
      "the app's scheme: /api goes to the default address",
      "feltwise://app/index.html",
      undefined,
      "/api/summary?x=1",
      "http://127.0.0.1:8765/api/summary?x=1",
    ],
    [
      "the app's scheme: /api goes to the app's address",
      "feltwise://app/index.html",
      "http://127.0.0.1:8766",
      "/api/onboarding",
      "http://127.0.0.1:8766/api/onboarding",
    ],
    [
      "a file with a bad address: the default",
      "file:///opt/feltwise/index.html",
      "http://10.0.0.1:8766",
      "/api/onboarding",
      "http://127.0.0.1:8765/api/onboarding",
    ],
    [
      "the page's own /api written in full",
      "feltwise://app/index.html",
      undefined,
      "feltwise://app/api/hand/7",
      "http://127.0.0.1:8765/api/hand/7",
    ],
    [
      "other paths pass through",
      "feltwise://app/",
      undefined,
      "/assets/logo.png",
      "/assets/logo.png",
    ],
    [
      "a path that only begins like /api passes through",
      "feltwise://app/",
      undefined,
      "/apiary",
      "/apiary",
    ],
    [
      "absolute addresses pass through",
      "feltwise://app/",
      undefined,
      "https://example.org/api/x",
      "https://example.org/api/x",
    ],
  ])("%s", async (_name, page, given, requested, sent) => {
    const { fetch, calls } = pageAt(page, given);
    const init = { headers: { "X-Test": "1" } };
    await fetch(requested, init);
    expect(calls).toEqual([{ url: sent, method: "GET", init }]);
  });

  test("a request object is rebuilt with its method and body", async () => {
    const { fetch, calls } = pageAt("file:///opt/feltwise/index.html", "http://localhost:8770");
    const request = new Request("file:///api/onboarding/complete", {
      method: "POST",
      body: "{}",
      headers: { "Content-Type": "application/json" },
    });
    await fetch(request);
    expect(calls.map((c) => [c.url, c.method])).toEqual([
      ["http://localhost:8770/api/onboarding/complete", "POST"],
    ]);
  });

  test("a rewrite that fails sends the unchanged request", async () => {
    const { fetch, calls } = pageAt("file:///opt/feltwise/index.html");
    // A request whose body was already read cannot be copied into a new one.
    const consumed = new Request("file:///api/x", { method: "POST", body: "a" });
    await consumed.text();
    await fetch(consumed);
    expect(calls.map((c) => c.url)).toEqual(["file:///api/x"]);
  });
});
