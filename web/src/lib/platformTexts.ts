// Every page text that names the computer's operating system (quitting the app, restarting,
// the hand-history folder and how to check it, the Screen Recording permission and the HUD's
// precise table detection, the move to /Applications), for macOS and
// in the same voice for Linux (PokerStars under Wine) and other systems; and the platform
// detected from the app's bridge or the browser's own strings. Pure.

export type Platform = "mac" | "linux" | "other";

export interface PlatformTexts {
  engineDidNotStart: string; // the frame's error when the engine never answered
  foundScreens: string; // above the detected screen names
  folderIntro: string; // above the example hand-history folder
  folderTip: string; // how to check a pasted path
  folderPlaceholder: string; // the settings page's folder field
  screenPermission: boolean; // a permission must be granted for precise HUD positioning
  precisionBody: string; // the handover card's explanation
  precisionAfter: string; // after asking for the permission
  hudPreciseOn: string; // the settings page: window titles can be read
  hudPreciseOff: string; // the settings page: the HUD guesses by window shape
  hudPreciseAsked: string; // the settings page, after asking for the permission
  moveToApplications: boolean; // the app can move itself to /Applications
}

const kPreciseOn = (who: string) =>
  `✅ Precise table detection is ON — ${who} lets Feltwise read window titles, so the HUD ` +
  `pins to your exact table.`;
const kGuessing = "The HUD currently positions by window-shape guessing. ";

const kEngine = (quit: string, restart: string) =>
  `The Feltwise engine didn’t start. Quit the app fully${quit} and reopen it — if it keeps ` +
  `happening, restart your ${restart}.`;

const kTexts: Readonly<Record<Platform, PlatformTexts>> = {
  mac: {
    engineDidNotStart: kEngine(" (Cmd+Q)", "Mac"),
    foundScreens: "✅ Found on this Mac — tap yours:",
    folderIntro: "On Mac, PokerStars usually saves hands here:",
    folderTip: "💡 In Finder, press ⌘⇧G and paste the path to check it exists.",
    folderPlaceholder: "e.g. ~/Library/Application Support/PokerStars/HandHistory/YourName/",
    screenPermission: true,
    precisionBody:
      "To pin live stats exactly over your table, macOS needs to let Feltwise see " +
      "window titles (Screen Recording permission). We never record your screen — it's how " +
      "macOS gates window names.",
    precisionAfter:
      "Tick Feltwise in the System Settings window that opened, then quit and " +
      "reopen Feltwise before your next session. (The HUD works either way — this just makes " +
      "it precise.)",
    hudPreciseOn: kPreciseOn("macOS"),
    hudPreciseOff:
      kGuessing +
      "Grant Screen Recording permission and it pins to your exact table by title — Feltwise " +
      "never records your screen; that's just how macOS gates window names.",
    hudPreciseAsked:
      "Tick Feltwise in System Settings → Privacy & Security → Screen Recording, then quit " +
      "and reopen Feltwise.",
    moveToApplications: true,
  },
  linux: {
    engineDidNotStart: kEngine(" (Ctrl+Q)", "computer"),
    foundScreens: "✅ Found on this computer — tap yours:",
    folderIntro: "On Linux, PokerStars runs under Wine and usually saves hands here:",
    folderTip: "💡 In your file manager, press Ctrl+L and paste the path to check it exists.",
    folderPlaceholder:
      "e.g. ~/.wine/drive_c/users/you/AppData/Local/PokerStars/HandHistory/YourName/",
    screenPermission: false,
    precisionBody:
      "To pin live stats exactly over your table, Feltwise reads window titles " +
      "from your desktop. We never record your screen — an X11 session shares window names " +
      "without any permission.",
    precisionAfter:
      "Under Wayland, Feltwise and PokerStars (under Wine) both run through XWayland, " +
      "where window titles read the same way. (The HUD works either way — this just makes " +
      "it precise.)",
    hudPreciseOn: kPreciseOn("your desktop"),
    hudPreciseOff:
      kGuessing +
      "Once Feltwise can read your desktop's window titles it pins to your exact table by " +
      "title — Linux has no Screen Recording permission to grant. Feltwise never records " +
      "your screen.",
    hudPreciseAsked: "Reopen Feltwise to read the window titles again.",
    moveToApplications: false,
  },
  other: {
    engineDidNotStart: kEngine("", "computer"),
    foundScreens: "✅ Found on this computer — tap yours:",
    folderIntro: "PokerStars usually saves hands in a folder like this:",
    folderTip: "💡 Paste the path into your file manager's address bar to check it exists.",
    folderPlaceholder: "e.g. %LOCALAPPDATA%\\PokerStars\\HandHistory\\YourName\\",
    screenPermission: false,
    precisionBody:
      "To pin live stats exactly over your table, Feltwise reads window titles " +
      "from your desktop. We never record your screen.",
    precisionAfter:
      "Restart Feltwise before your next session. (The HUD works either way — " +
      "this just makes it precise.)",
    hudPreciseOn: kPreciseOn("your system"),
    hudPreciseOff:
      kGuessing +
      "Once Feltwise can read window titles it pins to your exact table by title — Feltwise " +
      "never records your screen.",
    hudPreciseAsked: "Restart Feltwise before your next session.",
    moveToApplications: false,
  },
};

// The texts of a platform.
export function platformTexts(platform: Platform): PlatformTexts {
  return kTexts[platform];
}

// The example hand-history folder for a screen name ("<screen>" when blank); on Linux inside
// the Wine prefix of `user` ("<user>" when unknown).
export function exampleFolder(platform: Platform, screen: string, user = ""): string {
  const name = screen.trim() || "<screen>";
  if (platform === "mac") return `~/Library/Application Support/PokerStars/HandHistory/${name}/`;
  if (platform === "linux") {
    const owner = user.trim() || "<user>";
    return `~/.wine/drive_c/users/${owner}/AppData/Local/PokerStars/HandHistory/${name}/`;
  }
  return `%LOCALAPPDATA%\\PokerStars\\HandHistory\\${name}\\`;
}

export interface PlatformHints {
  bridge?: string | null | undefined; // the desktop app's own answer ("macos", "linux", …)
  userAgent?: string | undefined; // navigator.userAgent
  platform?: string | undefined; // navigator.platform
}

// The platform: from the bridge's value when there is one ("mac", "macos", "darwin", "osx" →
// mac; "linux" → linux; anything else → other), else from the browser's strings, where phones,
// tablets and ChromeOS count as other.
export function detectPlatform(hints: PlatformHints): Platform {
  const bridge = (hints.bridge ?? "").trim().toLowerCase();
  if (bridge) {
    if (["mac", "macos", "darwin", "osx"].includes(bridge)) return "mac";
    return bridge === "linux" ? "linux" : "other";
  }
  const agent = hints.userAgent ?? "";
  const platform = hints.platform ?? "";
  if (/iPhone|iPad|iPod|Android|CrOS/i.test(agent)) return "other";
  if (/^Mac/i.test(platform) || /Macintosh|Mac OS X/.test(agent)) return "mac";
  if (/Linux/i.test(platform) || /Linux|X11/.test(agent)) return "linux";
  return "other";
}

// The HUD precision panel's line in a Wayland session (the desktop app's display_session).
export const kWaylandNote =
  "You're in a Wayland session: Feltwise and PokerStars (under Wine) both run through " +
  "XWayland there, so the HUD finds and follows your tables as on X11.";
