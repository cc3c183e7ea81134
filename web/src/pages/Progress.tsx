// The Progress tab: the improvement quests (GET /api/quests), the win-rate trend and what is
// changing (GET /api/progress), and the coach's progress read (GET /api/progress/review, on the
// user's request). The quests and the progress load independently and reload with the frame's
// data; each panel degrades on its own.
import { useState } from "preact/hooks";
import { request, useAction, useApi } from "../frame/api";
import type { PageProps } from "../frame/types";
import {
  noTrendsNote,
  questView,
  readView,
  trendCaption,
  trendView,
  winRateBars,
  type ProgressAnswer,
  type ProgressReview,
  type Quests,
  type ReadState,
  type StatTrend,
} from "../lib/progress";
import { BarChart } from "../widgets/BarChart";
import { EmptyState } from "../widgets/EmptyState";
import { Skeleton } from "../widgets/Skeleton";
import "../styles/progress.css";

export function Progress({ data }: PageProps) {
  return (
    <div class="page progress-page">
      <QuestsPanel version={data} />
      <ProgressPanels version={data} />
    </div>
  );
}

function QuestsPanel({ version }: { version: unknown }) {
  const { data, error } = useApi<Quests>("/api/quests", [version]);
  if (data === null && error === null) {
    return (
      <section class="panel">
        <Skeleton bars={3} />
      </section>
    );
  }
  const quests = data?.quests ?? [];
  if (error !== null || quests.length === 0) {
    return (
      <section class="panel" data-testid="quests">
        <EmptyState
          icon="🎯"
          title="No active quests"
          message="Play 200+ hands and we'll surface stats to improve. Quests track your progress as you fix each leak."
        />
      </section>
    );
  }
  return (
    <section class="panel" aria-labelledby="quests-title" data-testid="quests">
      <h2 class="panel-title" id="quests-title">
        🎯 Improvement Quests
      </h2>
      <p class="muted panel-lead">
        Stats outside healthy ranges, ranked by severity. Each bar shows how far the stat needs to
        move to get back on track.
      </p>
      <ol class="quests">
        {quests.map((quest, i) => {
          const view = questView(quest);
          return (
            <li class={i === 0 ? "quest first" : "quest"} data-testid="quest">
              <div class="quest-head">
                <span class="quest-stat">{quest.stat}</span>
                <span class="quest-direction muted">{view.direction}</span>
              </div>
              <div
                class="quest-bar"
                role="progressbar"
                aria-label={`${quest.stat} progress`}
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={view.fill}
              >
                <div class="quest-fill" style={{ width: `${view.fill}%` }} />
              </div>
              <div class="quest-figures num">
                <span>{view.now}</span>
                <span>{view.target}</span>
                <span class="quest-progress">{view.progress}</span>
              </div>
              <p class="quest-target">{quest.target}</p>
              {quest.note && <p class="muted quest-note">{quest.note}</p>}
            </li>
          );
        })}
      </ol>
    </section>
  );
}

function ProgressPanels({ version }: { version: unknown }) {
  const { data, error } = useApi<ProgressAnswer>("/api/progress", [version]);
  if (data === null && error === null) {
    return (
      <section class="panel">
        <Skeleton bars={4} />
      </section>
    );
  }
  if (error !== null || data === null || !data.available) {
    return (
      <section class="panel" data-testid="progress-empty">
        <EmptyState
          icon="📈"
          title="Your progress is loading up"
          message="Keep playing — once you've banked a few blocks of hands, your win-rate trend and improvement read appear here."
        />
      </section>
    );
  }
  const windowSize = data.window_size ?? 0;
  const trends = data.trends ?? [];
  return (
    <>
      <section class="panel winrate" aria-labelledby="winrate-title" data-testid="winrate">
        <h2 class="panel-title" id="winrate-title">
          📈 Win-Rate Trend
        </h2>
        <p class="muted panel-lead">{trendCaption(windowSize)}</p>
        <BarChart data={winRateBars(data.windows ?? [])} label="Win rate per block, bb/100" />
      </section>
      {trends.length > 0 ? (
        <>
          <TrendsPanel trends={trends} />
          <ReadPanel />
        </>
      ) : (
        <p class="panel muted" data-testid="no-trends">
          {noTrendsNote(windowSize)}
        </p>
      )}
    </>
  );
}

function TrendsPanel({ trends }: { trends: StatTrend[] }) {
  return (
    <section class="panel" aria-labelledby="trends-title" data-testid="trends">
      <h2 class="panel-title" id="trends-title">
        🎯 What's Changing
      </h2>
      <p class="muted panel-lead">
        Your key stats, latest block vs the one before. Green = moving toward healthy, red =
        drifting away.
      </p>
      <table class="table trends">
        <tbody>
          {trends.map((trend) => {
            const view = trendView(trend);
            return (
              <tr data-testid="trend">
                <td>{trend.stat}</td>
                <td class="num">{view.change}</td>
                <td class="num">{view.delta}</td>
                <td class={`trend-label ${view.tone}`}>{view.label}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </section>
  );
}

function ReadPanel() {
  const [state, setState] = useState<ReadState>({ kind: "idle" });
  const action = useAction(() => request<ProgressReview>("/api/progress/review"));
  const ask = async () => {
    const shown = state.kind === "answer" ? state.answer : null;
    setState({ kind: "busy", shown });
    // Undefined: the request failed (the button is disabled meanwhile, so no newer run exists).
    const answer = await action.run();
    setState(answer !== undefined ? { kind: "answer", answer } : { kind: "failed" });
  };
  const view = readView(state);
  return (
    <section class="panel" aria-labelledby="read-title" data-testid="progress-read">
      <div class="panel-head">
        <h2 class="panel-title" id="read-title">
          🪲 Coach's Progress Read
        </h2>
        <button type="button" disabled={state.kind === "busy"} onClick={ask}>
          {view.button}
        </button>
      </div>
      <p class={state.kind === "answer" ? "read-text" : "read-text muted"} aria-live="polite">
        {view.text}
      </p>
    </section>
  );
}
