// The request-routing script of index.html, run against a stand-in window.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";

const html = readFileSync(resolve(import.meta.dirname, "../../index.html"), "utf8");
const script = /<script id="api-routing">([\s\S]*?)<\/script>/.exec(html)?.[1] ?? "";

interface Call {
  url: string;
  method: string;
  init: RequestInit | undefined;
}

// Runs the script in a window at `href`; returns the window's fetch and the calls that reached
// the original fetch, which answers every call with an empty 200.
function pageAt(href: string) {
  const calls: Call[] = [];
  const url = new URL(href);
  const win = {
    location: { protocol: url.protocol, port: url.port, origin: url.origin },
    fetch: async (input: string | Request, init?: RequestInit) => {
      const isRequest = input instanceof Request;
      calls.push({
        url: isRequest ? input.url : input,
        method: isRequest ? input.method : (init?.method ?? "GET"),
        init,
      });
      return new Response("");
    },
  };
  new Function("window", script)(win);
  return { fetch: win.fetch, calls };
}

describe("request routing", () => {
  test("the script is in index.html", () => {
    expect(script).toContain("127.0.0.1:8765");
  });

  test.each([
    ["served by the server: nothing changes", "http://127.0.0.1:8765/", "/api/summary",
      "/api/summary"],
    ["desktop shell scheme: /api goes to the server", "tauri://localhost/", "/api/summary?x=1",
      "http://127.0.0.1:8765/api/summary?x=1"],
    ["another port: /api goes to the server", "http://localhost:5173/", "/api/onboarding",
      "http://127.0.0.1:8765/api/onboarding"],
    ["https on 8765 is not the server", "https://127.0.0.1:8765/", "/api/onboarding",
      "http://127.0.0.1:8765/api/onboarding"],
    ["other paths pass through", "tauri://localhost/", "/assets/logo.png", "/assets/logo.png"],
    ["absolute addresses pass through", "tauri://localhost/", "https://example.org/api/x",
      "https://example.org/api/x"],
  ])("%s", async (_name, page, requested, sent) => {
    const { fetch, calls } = pageAt(page);
    const init = { headers: { "X-Test": "1" } };
    await fetch(requested, init);
    expect(calls).toEqual([{ url: sent, method: "GET", init }]);
  });

  test("a request object is rebuilt with its method and body", async () => {
    const { fetch, calls } = pageAt("http://localhost:5173/");
    const request = new Request("http://localhost:5173/api/onboarding/complete", {
      method: "POST",
      body: "{}",
      headers: { "Content-Type": "application/json" },
    });
    await fetch(request);
    expect(calls.map((c) => [c.url, c.method])).toEqual([
      ["http://127.0.0.1:8765/api/onboarding/complete", "POST"],
    ]);
  });

  test("a rewrite that fails sends the unchanged request", async () => {
    const { fetch, calls } = pageAt("http://localhost:5173/");
    // A request whose body was already read cannot be copied into a new one.
    const consumed = new Request("http://localhost:5173/api/x", { method: "POST", body: "a" });
    await consumed.text();
    await fetch(consumed);
    expect(calls.map((c) => c.url)).toEqual(["http://localhost:5173/api/x"]);
  });
});
