import { describe, expect, it } from "vitest";
import {
  buildStampText,
  diagnosisText,
  firstScanProgress,
  heroesOf,
  importResultLines,
  settingsBody,
  settingsForm,
  staleText,
  syncStatus,
  watchingText,
  type FirstScan,
} from "./settings";

describe("importResultLines", () => {
  it.each([
    ["one new, 40 known", { inserted: 1, skipped: 40 }, ["Imported 1 new hand (40 already there)"]],
    ["none known", { inserted: 3, skipped: 0 }, ["Imported 3 new hands"]],
    ["nothing new", { inserted: 0, skipped: 1234 }, ["Imported 0 new hands (1,234 already there)"]],
    [
      "hands not imported, by reason in the answer's order",
      {
        inserted: 2,
        skipped: 0,
        not_imported: { "play money": 3, "unsupported game: Razz Limit": 1 },
      },
      [
        "Imported 2 new hands",
        "Not imported: 3 hands — play money",
        "Not imported: 1 hand — unsupported game: Razz Limit",
      ],
    ],
    [
      "files that could not be received",
      {
        inserted: 0,
        skipped: 0,
        not_imported: {},
        failed_files: [{ name: "big.txt", error: "No space left on device" }, {}],
      },
      [
        "Imported 0 new hands",
        "Not read: big.txt — No space left on device",
        "Not read: a file — unknown error",
      ],
    ],
  ])("%s", (_, answer, want) => {
    expect(importResultLines(answer)).toEqual(want);
  });
});

describe("the hand sync's lines", () => {
  it.each([
    [{ active: true, lifetime_inserted: 1 }, "● Watching · 1 hand synced this run"],
    [{ active: true, lifetime_inserted: 0 }, "● Watching · 0 hands synced this run"],
    [{ active: true, folder: "/hh" }, "● Watching · 0 hands synced this run"],
    [{ active: false, lifetime_inserted: 9 }, "○ Not watching"],
  ])("status %j", (answer, want) => {
    expect(watchingText(syncStatus(answer))).toBe(want);
  });

  it.each([
    [
      { cache_stale: true, db_count: 1200, cache_count: 1180 },
      "⚠ Cache stale: DB has 1,200 hands, cache has 1,180. Try refreshing the dashboard.",
    ],
    [{ cache_stale: false, db_count: 1200, cache_count: 1180 }, null],
  ])("cache %j", (answer, want) => {
    expect(staleText(syncStatus(answer))).toBe(want);
  });
});

describe("firstScanProgress", () => {
  const scan = (over: Partial<FirstScan>): FirstScan => ({
    running: false,
    done: false,
    files_done: 0,
    files_total: 0,
    hands_read: 0,
    hands_stored: 0,
    bytes_done: 0,
    bytes_total: 0,
    error: null,
    ...over,
  });
  it.each([
    ["no watcher", null, null],
    ["not started", scan({}), null],
    [
      "running, by bytes",
      scan({
        running: true,
        files_done: 12,
        files_total: 40,
        hands_read: 1234,
        hands_stored: 812,
        bytes_done: 250,
        bytes_total: 1000,
      }),
      {
        text: "Reading your hand histories: 12 of 40 files · 1,234 hands read, 812 new",
        fraction: 0.25,
      },
    ],
    [
      "running, size unknown: by files",
      scan({ running: true, files_done: 1, files_total: 4 }),
      { text: "Reading your hand histories: 1 of 4 files · 0 hands read, 0 new", fraction: 0.25 },
    ],
    [
      "done",
      scan({
        done: true,
        files_done: 1,
        files_total: 1,
        hands_read: 1,
        hands_stored: 1,
        bytes_done: 9,
        bytes_total: 10,
      }),
      { text: "First pass done: 1 of 1 file · 1 hand read, 1 new", fraction: 1 },
    ],
    [
      "stopped by an error",
      scan({
        done: true,
        files_done: 2,
        files_total: 4,
        bytes_done: 5,
        bytes_total: 10,
        error: "Permission denied",
      }),
      {
        text: "First pass stopped: 2 of 4 files · 0 hands read, 0 new (Permission denied)",
        fraction: 0.5,
      },
    ],
  ])("%s", (_, first, want) => {
    expect(firstScanProgress(first)).toEqual(want);
  });

  it("is read from the status answer's first_scan", () => {
    const status = syncStatus({
      active: true,
      first_scan: {
        running: true,
        done: false,
        files_done: 3,
        files_total: 6,
        hands_read: 90,
        hands_stored: 90,
        bytes_done: 0,
        bytes_total: 0,
        error: null,
      },
    });
    expect(firstScanProgress(status.first_scan)?.fraction).toBe(0.5);
    expect(syncStatus({ active: false, first_scan: null }).first_scan).toBeNull();
  });
});

describe("the player profile", () => {
  it.each([
    [
      "blank fields",
      { hero_name: "  ", skill_level: "", hh_folder: " " },
      { hero_name: "", skill_level: "intermediate", hh_folder: "" },
    ],
    [
      "trimmed",
      { hero_name: " Hero ", skill_level: "advanced", hh_folder: " ~/hh/ " },
      { hero_name: "Hero", skill_level: "advanced", hh_folder: "~/hh/" },
    ],
    [
      "an unknown level",
      { hero_name: "Hero", skill_level: "expert", hh_folder: "" },
      { hero_name: "Hero", skill_level: "intermediate", hh_folder: "" },
    ],
  ])("saves %s", (_, form, want) => {
    expect(settingsBody(form)).toEqual(want);
  });

  it("reads an answer with its defaults", () => {
    expect(settingsForm({})).toEqual({ hero_name: "", skill_level: "intermediate", hh_folder: "" });
    expect(settingsForm({ hero_name: "Ann", skill_level: "beginner", hh_folder: "/hh" })).toEqual({
      hero_name: "Ann",
      skill_level: "beginner",
      hh_folder: "/hh",
    });
  });
});

describe("buildStampText", () => {
  it.each([
    [
      "in git",
      { version: "0.1.0", commit: "92da04a", built: "2026-12-18T03:17:42.123Z" },
      "Feltwise v0.1.0 · 92da04a · built 2026-12-18 03:17 UTC",
    ],
    [
      "outside git",
      { version: "0.1.0", commit: "", built: "2026-12-18T03:17:42Z" },
      "Feltwise v0.1.0 · built 2026-12-18 03:17 UTC",
    ],
    ["no time", { version: "1.2.3", commit: "abc1234", built: "" }, "Feltwise v1.2.3 · abc1234"],
  ])("%s", (_, build, want) => {
    expect(buildStampText(build)).toBe(want);
  });
});

describe("heroesOf", () => {
  it.each([
    [
      "the heroes listed",
      { detail: "no hands for hero 'x'", heroes: ["Ben", "Ann"] },
      ["Ben", "Ann"],
    ],
    ["blank and odd entries dropped", { heroes: ["Ben", "", 3, null] }, ["Ben"]],
    ["no list", { detail: "no hero hands in database" }, []],
    ["no body", null, []],
  ])("%s", (_, body, want) => {
    expect(heroesOf(body)).toEqual(want);
  });
});

describe("diagnosisText", () => {
  it.each([
    [
      "no window, no state",
      [],
      null,
      "No PokerStars windows detected. Is PokerStars running with a table open?",
    ],
    [
      "no window, the HUD state",
      [],
      { table_detected: false, frontmost: "Finder" },
      'No PokerStars windows detected. Is PokerStars running with a table open?\n\nHUD state: {\n "table_detected": false,\n "frontmost": "Finder"\n}',
    ],
    [
      "two windows",
      [
        {
          owner: "PokerStars",
          title: "Wezen - $0.05/$0.10",
          title_len: 19,
          width: 800.5,
          height: 600,
          aspect: 1.33,
        },
        {
          owner: "PokerStarsLobby",
          title: "",
          title_len: 0,
          width: 1024,
          height: 768,
          aspect: 1.33,
        },
      ],
      undefined,
      'PokerStars | title="Wezen - $0.05/$0.10" (19 chars) | 800.5×600 | aspect 1.33\n' +
        'PokerStarsLobby | title="" (0 chars) | 1024×768 | aspect 1.33',
    ],
  ])("%s", (_, windows, state, want) => {
    expect(diagnosisText(windows, state)).toBe(want);
  });
});
