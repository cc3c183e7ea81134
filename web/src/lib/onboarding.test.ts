import { describe, expect, it } from "vitest";
import {
  allSetHeading,
  canCheckFolder,
  firstReadText,
  folderCheckError,
  handFilesText,
  kFirstReadFallback,
  kFolderMissing,
  kFolderUnverified,
  kInitialSkill,
  parseScreens,
  progressDots,
  profileBody,
  shownScreens,
  skillAfterGto,
  skillAfterVpip,
  stepAfterQuestions,
  type SkillLevel,
} from "./onboarding";

describe("skill level", () => {
  it.each([
    ["yes", "beginner", "beginner"],
    ["yes", "intermediate", "intermediate"],
    ["yes", "advanced", "intermediate"],
    ["unsure", "beginner", "beginner"],
    ["unsure", "advanced", "advanced"],
    ["no", "intermediate", "beginner"],
    ["no", "advanced", "beginner"],
  ] as const)("VPIP answer %s from %s → %s", (answer, from, to) => {
    expect(skillAfterVpip(answer, from)).toBe(to);
  });

  it.each([
    ["yes", "beginner", "advanced"],
    ["heard", "beginner", "beginner"],
    ["heard", "advanced", "advanced"],
    ["what", "advanced", "intermediate"],
    ["what", "beginner", "beginner"],
    ["what", "intermediate", "intermediate"],
  ] as const)("GTO answer %s from %s → %s", (answer, from, to) => {
    expect(skillAfterGto(answer, from)).toBe(to);
  });

  it.each([
    // both questions from the starting level
    ["yes", "yes", "advanced"],
    ["no", "yes", "advanced"],
    ["no", "what", "beginner"],
    ["unsure", "heard", "intermediate"],
    ["yes", "what", "intermediate"],
  ] as const)("answers %s then %s → %s", (vpip, gto, level) => {
    const start: SkillLevel = kInitialSkill;
    expect(skillAfterGto(gto, skillAfterVpip(vpip, start))).toBe(level);
  });
});

describe("progressDots", () => {
  it.each([
    [1, "A...."],
    [2, "DA..."],
    [3, "DDA.."],
    [4, "DDA.."],
    [5, "DDA.."],
    [7, "DDDDA"],
    [8, "DDDDD"],
  ])("step %d → %s", (step, dots) => {
    const letters = { done: "D", active: "A", todo: "." };
    const text = progressDots(step)!
      .map((d) => letters[d])
      .join("");
    expect(text).toBe(dots);
  });

  it.each([0, 6, 9, 10, -1])("step %d has no dots", (step) => {
    expect(progressDots(step)).toBeNull();
  });
});

describe("step texts and rules", () => {
  it.each([
    [0, ""],
    [-1, ""],
    [1, "1 hand file"],
    [2, "2 hand files"],
    [120, "120 hand files"],
  ])("%d files → %j", (n, text) => {
    expect(handFilesText(n)).toBe(text);
  });

  it("offers at most four detected screens, in order", () => {
    const screens = ["a", "b", "c", "d", "e"].map((s) => ({
      screen: s,
      folder: "/" + s,
      hand_files: 0,
    }));
    expect(shownScreens(screens).map((s) => s.screen)).toEqual(["a", "b", "c", "d"]);
  });

  it.each([
    ["", 9],
    ["   ", 9],
    ["/hh/Ann", 7],
  ])("folder %j → step %d", (folder, step) => {
    expect(stepAfterQuestions(folder)).toBe(step);
  });

  it("the profile carries the trimmed name", () => {
    expect(profileBody("  Ann  ", "advanced", "/hh/Ann")).toEqual({
      hero_name: "Ann",
      skill_level: "advanced",
      hh_folder: "/hh/Ann",
    });
  });

  it.each([
    ["", false, false],
    ["  ", false, false],
    ["/x", true, false],
    ["/x", false, true],
  ])("typed %j while checking %s: may check %s", (typed, checking, allowed) => {
    expect(canCheckFolder(typed, checking)).toBe(allowed);
  });

  it.each([
    [{ exists: true }, null],
    [{ exists: false }, kFolderMissing],
    ["failed", kFolderUnverified],
  ] as const)("check %j → %j", (result, error) => {
    expect(folderCheckError(result)).toBe(error);
  });

  it.each([
    ["Fold more from the SB.", "Fold more from the SB."],
    ["  ", kFirstReadFallback],
    ["", kFirstReadFallback],
    [null, kFirstReadFallback],
  ])("first read %j", (answer, text) => {
    expect(firstReadText(answer)).toBe(text);
  });

  it.each([
    ["", "You're all set."],
    ["  ", "You're all set."],
    [" Ann ", "You're all set, Ann."],
  ])("heading for %j", (name, heading) => {
    expect(allSetHeading(name)).toBe(heading);
  });
});

describe("parseScreens", () => {
  const hero = { screen: "Hero", folder: "/hh/Hero", hand_files: 3 };
  it.each([
    ["a list", { screens: [hero] }, [hero]],
    ["an empty list", { screens: [] }, []],
    ["no screens key", {}, []],
    ["null", null, []],
    ["screens not a list", { screens: "Hero" }, []],
    [
      "malformed entries left out",
      { screens: [null, { screen: "X", folder: "/x" }, { ...hero, hand_files: "3" }, hero] },
      [hero],
    ],
  ] as [string, unknown, unknown[]][])("%s", (_, body, want) => {
    expect(parseScreens(body)).toEqual(want);
  });
});
