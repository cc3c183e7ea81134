// The Coach tab, top to bottom: the leak of the week, the latest session's debrief with its
// report card, and the chat with the coach. Each panel loads on its own and fails on its own;
// all reload with the frame's data. Showing an available debrief clears the tab's waiting dot.
import { useEffect } from "preact/hooks";
import { useApi, type ApiState } from "../frame/api";
import type { PageProps } from "../frame/types";
import {
  handTime,
  sessionTime,
  severityPercent,
  type LatestReview,
  type LeakOfTheWeek,
} from "../lib/coach";
import { bb100Text, fixed } from "../lib/format";
import { Money } from "../widgets/Money";
import { Skeleton } from "../widgets/Skeleton";
import { CoachChat } from "./CoachChat";
import { ReportCard } from "./ReportCard";
import "../styles/coach.css";

export function Coach({ data, onDebriefSeen }: PageProps) {
  const leak = useApi<LeakOfTheWeek>("/api/leak-of-the-week", [data]);
  return (
    <div class="page coach">
      <LeakPanel leak={leak} />
      <DebriefPanel version={data} onSeen={onDebriefSeen} />
      <section class="panel" aria-label="Report card">
        <ReportCard version={data} />
      </section>
      <CoachChat leak={leak.data} />
    </div>
  );
}

function LeakPanel({ leak }: { leak: ApiState<LeakOfTheWeek> }) {
  const { data, error } = leak;
  return (
    <section class="panel" aria-labelledby="leak-title" data-testid="leak">
      <h2 class="panel-title" id="leak-title">
        🎯 Leak of the Week
      </h2>
      {error !== null ? (
        <p class="muted">Leak analysis unavailable.</p>
      ) : data === null ? (
        <Skeleton bars={3} />
      ) : !data.found ? (
        <p class="muted">{data.note}</p>
      ) : (
        <LeakBody leak={data} />
      )}
    </section>
  );
}

function LeakBody({ leak }: { leak: LeakOfTheWeek }) {
  const severity = severityPercent(leak.severity);
  return (
    <>
      <div class="leak-head">
        <span class="leak-stat">{leak.stat}</span>
        <span
          class={leak.direction === "above" ? "leak-value high num" : "leak-value low num"}
          data-testid="leak-value"
        >
          {fixed(leak.current_value, 1)}
        </span>
        <span class="muted">{leak.direction}</span>
        <span class="muted num" data-testid="leak-band">
          healthy {fixed(leak.band_low, 0)}–{fixed(leak.band_high, 0)}
        </span>
      </div>
      <div
        class="severity"
        role="meter"
        aria-label="Severity"
        aria-valuenow={severity}
        aria-valuemin={0}
        aria-valuemax={100}
      >
        <div class="severity-fill" style={{ width: `${severity}%` }} />
      </div>
      <p class="leak-target">📋 {leak.target}</p>
      <p class="muted">{leak.note}</p>
      {leak.hands.length > 0 && (
        <>
          <h3 class="report-section">Where It Cost You</h3>
          <ul class="leak-hands">
            {leak.hands.map((hand) => (
              <li class="leak-hand" data-testid="leak-hand">
                <span class="muted num">{handTime(hand.datetime_et)}</span>
                <span>{hand.description}</span>
                <Money cents={hand.net_cents} signed />
              </li>
            ))}
          </ul>
        </>
      )}
      <p class="muted leak-based">Based on {leak.hands_analyzed} hands</p>
    </>
  );
}

function DebriefPanel({ version, onSeen }: { version: unknown; onSeen: () => void }) {
  const {
    data: review,
    error,
    loading,
    reload,
  } = useApi<LatestReview>("/api/review/latest", [version]);
  const available = review?.available === true;
  useEffect(() => {
    if (available) onSeen();
  }, [review, onSeen]);

  if (review === null) return error === null ? <Skeleton bars={3} /> : null;
  if (!available || error !== null) return null;
  const text = review.review || review.reason || "No review available.";
  return (
    <section
      class={review.pending ? "panel debrief debrief-new" : "panel debrief"}
      aria-labelledby="debrief-title"
      data-testid="debrief"
    >
      <div class="panel-head">
        <h2 class="panel-title" id="debrief-title">
          📋 Latest Session Debrief
        </h2>
        {review.pending && <span class="new-tag">NEW</span>}
        <button
          type="button"
          class="chip refresh"
          title="Write the debrief again"
          aria-label="Refresh debrief"
          disabled={loading}
          onClick={() => reload("/api/review/latest?refresh=true")}
        >
          ↻
        </button>
      </div>
      <p class="debrief-meta" data-testid="debrief-meta">
        <span class="num">{review.hands ?? 0} hands</span>
        <Money cents={review.net_cents ?? 0} currency={review.currency} signed />
        <span class={(review.bb_per_100 ?? 0) >= 0 ? "positive num" : "negative num"}>
          {bb100Text(review.bb_per_100 ?? 0)}
        </span>
        <span class="muted num">
          {sessionTime(review.started ?? "")} → {sessionTime(review.ended ?? "")}
        </span>
      </p>
      <p class={review.review ? "debrief-text" : "debrief-text muted"} data-testid="debrief-text">
        {text}
      </p>
    </section>
  );
}
