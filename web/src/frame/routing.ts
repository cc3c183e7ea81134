// Where the pages' relative /api requests go. A page served over HTTP (by the server itself,
// on whatever port it was started) sends them to its own origin unchanged. A page loaded from
// the desktop app's own URI scheme or from a file has no server behind it: its /api requests
// go to the address the app started the server on, which the app's user script sets as
// `window.feltwiseServer` before the page's scripts run ("http://127.0.0.1:PORT" or
// "http://localhost:PORT"); without a valid one, the server's default address.
//
// Every page entry calls installApiRouting(window) before anything it draws can fetch. The
// rules are pure; the installed wrapper runs on the page's one thread.

// The server's address when the app gave none.
export const kDefaultServer = "http://127.0.0.1:8765";

const kApiPath = /^\/api(?:[/?#]|$)/;
const kGivenServer = /^http:\/\/(?:127\.0\.0\.1|localhost):(\d{1,5})\/?$/;

// The server address `given` (the app's window.feltwiseServer) names, without a trailing
// slash, when it is an http loopback address with a port; else the default address.
export function serverAddress(given: unknown): string {
  if (typeof given !== "string") return kDefaultServer;
  const match = kGivenServer.exec(given);
  const port = Number(match?.[1] ?? 0);
  if (!match || port < 1 || port > 65535) return kDefaultServer;
  return given.replace(/\/$/, "");
}

// The address a page at `pageUrl` sends its /api requests to: null (no rewrite) for a page
// served over http or https, else the server address `given` names (see serverAddress).
export function apiServerFor(pageUrl: string, given: unknown): string | null {
  const protocol = new URL(pageUrl).protocol;
  if (protocol === "http:" || protocol === "https:") return null;
  return serverAddress(given);
}

// The server address + path of a request for `url` made by the page at `pageUrl` when it asks
// the page's own /api ("/api/summary?x=1", or the same written in full); null for any other
// request, which passes unchanged.
export function routedUrl(url: string, pageUrl: string, server: string): string | null {
  if (kApiPath.test(url)) return server + url;
  const target = new URL(url, pageUrl);
  const page = new URL(pageUrl);
  if (target.protocol !== page.protocol || target.host !== page.host) return null;
  if (!kApiPath.test(target.pathname)) return null;
  return server + target.pathname + target.search + target.hash;
}

interface RoutedWindow {
  location: { href: string };
  fetch: typeof fetch;
  feltwiseServer?: unknown;
}

// Wraps `win.fetch` so that the page's /api requests reach the server when the page is not
// served by it (a request object is rebuilt with its method, headers and body); any failure
// inside the rewrite sends the unchanged request. Does nothing on a page served over HTTP.
export function installApiRouting(win: RoutedWindow): void {
  const server = apiServerFor(win.location.href, win.feltwiseServer);
  if (server === null) return;
  const original = win.fetch;
  win.fetch = function (input: RequestInfo | URL, init?: RequestInit) {
    try {
      const page = win.location.href;
      if (input instanceof Request) {
        const url = routedUrl(input.url, page, server);
        if (url !== null) return original.call(win, new Request(url, input), init);
      } else {
        const url = routedUrl(String(input), page, server);
        if (url !== null) return original.call(win, url, init);
      }
    } catch {
      // Fall through to the unchanged request.
    }
    return original.call(win, input, init);
  };
}
