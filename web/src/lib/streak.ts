// The review streak card's texts from GET /api/streak: the one badge, the best-streak line and
// whether the card shows as broken. Pure.

export interface Streak {
  current: number;
  best: number;
  reviewed_today: boolean;
  streak_broken: boolean;
  emoji: string;
}

export interface StreakView {
  badge: string;
  best: string | null; // "Best: <best> days" when best is above 0
  broken: boolean; // the streak is broken and no review was made today
}

// What the streak card shows for `streak`.
export function streakView(streak: Streak): StreakView {
  let badge: string;
  if (streak.reviewed_today) badge = "✓ reviewed today";
  else if (streak.streak_broken) badge = "streak broken — review to restart";
  else if (streak.current > 0) badge = "review today to keep it going";
  else badge = "review a hand to start";
  return {
    badge,
    best: streak.best > 0 ? `Best: ${streak.best} days` : null,
    broken: streak.streak_broken && !streak.reviewed_today,
  };
}
