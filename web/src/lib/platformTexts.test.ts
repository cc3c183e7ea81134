import { describe, expect, it } from "vitest";
import { detectPlatform, exampleFolder, platformTexts, type Platform } from "./platformTexts";

const kMacAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15";
const kLinuxAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/126.0 Safari/537.36";
const kIphoneAgent = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15";
const kAndroidAgent = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36";
const kChromeOsAgent = "Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36";
const kWindowsAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";

describe("detectPlatform", () => {
  it.each([
    ["bridge macos", { bridge: "macos", userAgent: kLinuxAgent }, "mac"],
    ["bridge Darwin", { bridge: " Darwin " }, "mac"],
    ["bridge linux beats a Mac agent", { bridge: "linux", userAgent: kMacAgent }, "linux"],
    ["bridge windows", { bridge: "windows" }, "other"],
    ["empty bridge falls back to the agent", { bridge: "", userAgent: kMacAgent }, "mac"],
    ["Mac agent", { userAgent: kMacAgent, platform: "MacIntel" }, "mac"],
    ["Mac platform only", { platform: "MacIntel" }, "mac"],
    ["Linux agent", { userAgent: kLinuxAgent, platform: "Linux x86_64" }, "linux"],
    ["Linux platform only", { platform: "Linux x86_64" }, "linux"],
    ['iPhone says "like Mac OS X"', { userAgent: kIphoneAgent, platform: "iPhone" }, "other"],
    ["Android says Linux", { userAgent: kAndroidAgent, platform: "Linux armv8l" }, "other"],
    ["ChromeOS says X11", { userAgent: kChromeOsAgent }, "other"],
    ["Windows", { userAgent: kWindowsAgent, platform: "Win32" }, "other"],
    ["nothing known", {}, "other"],
  ] as const)("%s → %s", (_name, hints, platform) => {
    expect(detectPlatform(hints)).toBe(platform);
  });
});

describe("exampleFolder", () => {
  it.each([
    ["mac", "Ann", "", "~/Library/Application Support/PokerStars/HandHistory/Ann/"],
    ["mac", "  ", "", "~/Library/Application Support/PokerStars/HandHistory/<screen>/"],
    ["linux", "Ann", "ann", "~/.wine/drive_c/users/ann/AppData/Local/PokerStars/HandHistory/Ann/"],
    [
      "linux",
      "",
      "",
      "~/.wine/drive_c/users/<user>/AppData/Local/PokerStars/HandHistory/<screen>/",
    ],
    ["other", "Ann", "", "%LOCALAPPDATA%\\PokerStars\\HandHistory\\Ann\\"],
  ] as const)("%s, screen %j, user %j → %s", (platform, screen, user, path) => {
    expect(exampleFolder(platform, screen, user)).toBe(path);
  });
});

describe("platformTexts", () => {
  it("the Mac texts are the app’s own wording", () => {
    const mac = platformTexts("mac");
    expect(mac.engineDidNotStart).toBe(
      "The Feltwise engine didn’t start. Quit the app fully " +
        "(Cmd+Q) and reopen it — if it keeps happening, restart your Mac.",
    );
    expect(mac.foundScreens).toBe("✅ Found on this Mac — tap yours:");
    expect(mac.screenPermission).toBe(true);
  });

  it.each(["linux", "other"] as Platform[])("%s texts never name the Mac", (platform) => {
    const texts = platformTexts(platform);
    for (const text of Object.values(texts)) {
      if (typeof text === "string") expect(text).not.toMatch(/Mac|Cmd|⌘|Finder|Library/);
    }
    expect(texts.screenPermission).toBe(false);
  });

  it("Linux quits with Ctrl+Q", () => {
    expect(platformTexts("linux").engineDidNotStart).toContain("(Ctrl+Q)");
  });

  it.each([
    ["mac", "Grant Screen Recording permission", true],
    ["linux", "Linux has no Screen Recording permission to grant", false],
    ["other", "never records your screen", false],
  ] as [Platform, string, boolean][])(
    "%s: the HUD precision text and whether the app can move itself",
    (platform, says, moves) => {
      const texts = platformTexts(platform);
      expect(texts.hudPreciseOff).toContain(says);
      expect(texts.moveToApplications).toBe(moves);
    },
  );
});
