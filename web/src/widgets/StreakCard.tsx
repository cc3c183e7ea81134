// The review streak card (GET /api/streak): the emoji, the current streak in days, one badge
// and the best streak. "…" while loading, nothing when the call fails. Reloads when `version`
// changes, keeping the old figures on screen meanwhile.
import { useEffect, useState } from "preact/hooks";
import { detailOf, getJson } from "../frame/api";
import { streakView, type Streak } from "../lib/streak";

export function StreakCard({ version }: { version: unknown }) {
  const [streak, setStreak] = useState<Streak | null | "failed">(null);
  useEffect(() => {
    let live = true;
    getJson("/api/streak").then(
      (body) => {
        if (live) setStreak(detailOf(body) === null ? (body as Streak) : "failed");
      },
      () => {
        if (live) setStreak("failed");
      },
    );
    return () => {
      live = false;
    };
  }, [version]);

  if (streak === "failed") return null;
  if (streak === null) {
    return (
      <div class="streak" data-testid="streak">
        <span class="muted">…</span>
      </div>
    );
  }
  const view = streakView(streak);
  return (
    <div class={view.broken ? "streak broken" : "streak"} data-testid="streak">
      <span class="streak-emoji" aria-hidden="true">
        {streak.emoji}
      </span>
      <span class="streak-count num">{streak.current}</span>
      <span>day streak</span>
      <span class="streak-badge">{view.badge}</span>
      {view.best && <span class="muted streak-best">{view.best}</span>}
    </div>
  );
}
