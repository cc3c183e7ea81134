// The platform the pages run on as far as the browser tells (the desktop app's own answer,
// read through lib/bridge, refines it where the pages ask the app). Outside a browser, as in
// the unit tests, nothing is told: "other".
import { bridgePlatform, type BridgeHandler } from "../lib/bridge";
import { detectPlatform, type Platform } from "../lib/platformTexts";
import { useAsync } from "./api";

export function pagePlatform(): Platform {
  const browser = typeof navigator === "undefined" ? undefined : navigator;
  return detectPlatform({ userAgent: browser?.userAgent, platform: browser?.platform });
}

// The platform the pages run on, for a component: the desktop app's own answer through
// `bridge` once it has given one; until then, and without the app, the browser's.
export function usePlatform(bridge: BridgeHandler | null): Platform {
  const answer = useAsync<string | null>(bridge ? "bridge-platform" : null, () =>
    bridgePlatform(bridge),
  );
  return answer.data ? detectPlatform({ bridge: answer.data }) : pagePlatform();
}
