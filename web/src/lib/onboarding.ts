// Rules of the first-run flow that are logic rather than layout: the skill level from the
// calibration answers, the progress dots per step, where the questions lead, the profile body,
// the folder check's outcome texts and the texts built from the user's answers. Pure.

export type SkillLevel = "beginner" | "intermediate" | "advanced";
export type VpipAnswer = "yes" | "unsure" | "no";
export type GtoAnswer = "yes" | "heard" | "what";
export type Dot = "todo" | "active" | "done";

export interface DetectedScreen {
  screen: string;
  folder: string;
  hand_files: number;
}

export const kInitialSkill: SkillLevel = "intermediate";

export const kVpipAnswers: readonly { text: string; answer: VpipAnswer }[] = [
  { text: "Yes, I know these", answer: "yes" },
  { text: "I've seen them but not sure", answer: "unsure" },
  { text: "No idea", answer: "no" },
];

export const kGtoAnswers: readonly { text: string; answer: GtoAnswer }[] = [
  { text: "Yes, I study GTO", answer: "yes" },
  { text: "I've heard of it", answer: "heard" },
  { text: "What's GTO?", answer: "what" },
];

export const kCoachQuestion =
  "Based on my stats, what's the one thing I should focus on " +
  "improving? Give me one specific, actionable insight in 2-3 sentences.";
export const kFirstReadTimeoutMs = 20_000;
export const kFirstReadFallback =
  "Your coach is ready in the Coach tab — ask it anything " +
  "about your game once you’ve had a look around.";
export const kFolderMissing =
  "⚠️ That folder doesn't exist on this machine. Check the path and try again.";
export const kFolderUnverified = "⚠️ Could not verify the folder. You can continue anyway.";
export const kMaxShownScreens = 4;

// The skill level after the VPIP/PFR question: "yes" keeps a beginner a beginner and makes
// anyone else intermediate, "unsure" changes nothing, "no" makes a beginner.
export function skillAfterVpip(answer: VpipAnswer, skill: SkillLevel): SkillLevel {
  if (answer === "yes") return skill === "beginner" ? "beginner" : "intermediate";
  return answer === "no" ? "beginner" : skill;
}

// The skill level after the GTO question: "yes" makes advanced, "heard" changes nothing,
// "what" takes an advanced level down to intermediate.
export function skillAfterGto(answer: GtoAnswer, skill: SkillLevel): SkillLevel {
  if (answer === "yes") return "advanced";
  return answer === "what" && skill === "advanced" ? "intermediate" : skill;
}

const kDotsActive: Readonly<Record<number, number>> = { 1: 0, 2: 1, 3: 2, 4: 2, 5: 2, 7: 4, 8: 5 };

// The five progress dots under a step, or null for steps without dots (0, 6 and 9).
export function progressDots(step: number): Dot[] | null {
  const active = kDotsActive[step];
  if (active === undefined) return null;
  return Array.from({ length: 5 }, (_, i) =>
    i < active ? "done" : i === active ? "active" : "todo",
  );
}

// The detected screens of a GET /api/onboarding/detect-screens answer; entries without a text
// `screen` and `folder` and a numeric `hand_files` are left out.
export function parseScreens(body: unknown): DetectedScreen[] {
  const list = (body as { screens?: unknown } | null)?.screens;
  if (!Array.isArray(list)) return [];
  return list.filter(
    (s): s is DetectedScreen =>
      typeof s?.screen === "string" &&
      typeof s?.folder === "string" &&
      typeof s?.hand_files === "number",
  );
}

// The screens offered as buttons: the first four detected.
export function shownScreens(screens: readonly DetectedScreen[]): DetectedScreen[] {
  return screens.slice(0, kMaxShownScreens);
}

// A screen button's file count: "" for none, "1 hand file", "<n> hand files".
export function handFilesText(count: number): string {
  if (!(count > 0)) return "";
  return count === 1 ? "1 hand file" : `${count} hand files`;
}

// The step after the HUD question: 7 (the coach's first read) with a folder, 9 without one.
export function stepAfterQuestions(folder: string): 7 | 9 {
  return folder.trim() ? 7 : 9;
}

// The body of the profile request.
export function profileBody(
  name: string,
  skill: SkillLevel,
  folder: string,
): { hero_name: string; skill_level: SkillLevel; hh_folder: string } {
  return { hero_name: name.trim(), skill_level: skill, hh_folder: folder };
}

// True when a typed folder may be checked: the field is not blank and no check is running.
export function canCheckFolder(typed: string, checking: boolean): boolean {
  return typed.trim() !== "" && !checking;
}

// The folder error after a check: null when the folder exists, the missing-folder warning when
// the server said it does not, the could-not-verify warning when the request failed.
export function folderCheckError(result: { exists: boolean } | "failed"): string | null {
  if (result === "failed") return kFolderUnverified;
  return result.exists ? null : kFolderMissing;
}

// The coach's first read: its answer, or the fallback for an empty or missing one.
export function firstReadText(answer: string | null | undefined): string {
  const text = (answer ?? "").trim();
  return text || kFirstReadFallback;
}

// The handover heading: "You're all set." or "You're all set, <name>." when a name was given.
export function allSetHeading(name: string): string {
  const trimmed = name.trim();
  return trimmed ? `You're all set, ${trimmed}.` : "You're all set.";
}
