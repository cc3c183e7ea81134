// The platform the pages run on as far as the browser tells (the desktop app's own answer,
// read through lib/bridge, refines it where the pages ask the app). Outside a browser, as in
// the unit tests, nothing is told: "other".
import { detectPlatform, type Platform } from "../lib/platformTexts";

export function pagePlatform(): Platform {
  const browser = typeof navigator === "undefined" ? undefined : navigator;
  return detectPlatform({ userAgent: browser?.userAgent, platform: browser?.platform });
}
