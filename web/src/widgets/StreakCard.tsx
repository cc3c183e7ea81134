// The review streak card (GET /api/streak): the emoji, the current streak in days, one badge
// and the best streak. "…" while loading, nothing when the call fails. Reloads when `version`
// changes, keeping the old figures on screen meanwhile.
import { useApi } from "../frame/api";
import { streakView, type Streak } from "../lib/streak";

export function StreakCard({ version }: { version: unknown }) {
  const { data: streak, error } = useApi<Streak>("/api/streak", [version]);

  if (error !== null) return null;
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
