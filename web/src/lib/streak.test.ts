import { describe, expect, it } from "vitest";
import { streakView, type Streak } from "./streak";

const streak = (current: number, best: number, reviewed: boolean, broken: boolean): Streak => ({
  current,
  best,
  reviewed_today: reviewed,
  streak_broken: broken,
  emoji: "🔥",
});

describe("streakView", () => {
  it.each([
    [
      "reviewed today wins over broken",
      streak(1, 4, true, true),
      { badge: "✓ reviewed today", best: "Best: 4 days", broken: false },
    ],
    [
      "broken without a review today",
      streak(0, 6, false, true),
      { badge: "streak broken — review to restart", best: "Best: 6 days", broken: true },
    ],
    [
      "a running streak not yet reviewed",
      streak(3, 3, false, false),
      { badge: "review today to keep it going", best: "Best: 3 days", broken: false },
    ],
    [
      "nothing yet: no best line",
      streak(0, 0, false, false),
      { badge: "review a hand to start", best: null, broken: false },
    ],
  ])("%s", (_name, input, want) => {
    expect(streakView(input)).toEqual(want);
  });
});
