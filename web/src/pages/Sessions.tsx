// The Sessions tab: the hero's sessions (GET /api/sessions) with each session's hands, loaded
// once when first expanded (GET /api/sessions/<index>/hands), and its review on request (GET
// /api/sessions/<index>/review); the study queue (GET /api/study), whose items open the hand
// replayer; and the tilt and fatigue watch (GET /api/tilt). Each panel loads and fails on its
// own; the sessions and the tilt watch reload with the frame's data, the study queue (which
// may ask the AI for notes) only on its "↻".
import { useState } from "preact/hooks";
import { request, useAction, useApi } from "../frame/api";
import type { PageProps } from "../frame/types";
import {
  handRow,
  missingNoteReason,
  reviewButton,
  reviewText,
  sessionRow,
  studyItem,
  tiltReport,
  type MoneyPart,
  type SessionHand,
  type SessionReview,
  type SessionSummary,
  type StudyQueue,
  type TiltAnswer,
} from "../lib/sessions";
import { kPartSeparator } from "../lib/dashboard";
import { EmptyState } from "../widgets/EmptyState";
import { Replayer } from "../widgets/Replayer";
import "../styles/sessions.css";

export function Sessions({ data }: PageProps) {
  const [replay, setReplay] = useState<string | null>(null);
  // A session answer names no currency when its hands are in one: the hero's, when he has one.
  const currency = data.currencies.length === 1 ? data.currencies[0]!.currency : null;
  return (
    <div class="page sessions-page">
      <SessionsPanel version={data} currency={currency} />
      <StudyPanel onOpen={setReplay} />
      <TiltPanel version={data} />
      {replay !== null && <Replayer handId={replay} onClose={() => setReplay(null)} />}
    </div>
  );
}

function Parts({ parts }: { parts: readonly MoneyPart[] }) {
  return (
    <>
      {parts.map((part, i) => (
        <>
          {i > 0 && <span class="muted">{kPartSeparator}</span>}
          <span class={`num ${part.sign}`}>{part.text}</span>
        </>
      ))}
    </>
  );
}

function SessionsPanel({ version, currency }: { version: unknown; currency: string | null }) {
  const { data: sessions, error } = useApi<SessionSummary[]>("/api/sessions", [version]);
  let body;
  if (sessions === null && error === null) {
    body = (
      <p class="state-text" aria-busy="true">
        Loading sessions…
      </p>
    );
  } else if (error !== null || sessions === null || sessions.length === 0) {
    body = (
      <EmptyState
        icon="📅"
        title="No sessions yet"
        message="Once you play and import hands, each session appears here with a coach review — how you played, what to work on, and whether you ran good or bad."
      />
    );
  } else {
    body = (
      <ul class="sessions">
        {sessions.map((session) => (
          <SessionRow
            key={`${session.index} ${session.started}`}
            session={session}
            currency={currency}
          />
        ))}
      </ul>
    );
  }
  return (
    <section class="panel" aria-labelledby="sessions-title" data-testid="sessions">
      <h2 class="panel-title" id="sessions-title">
        📅 Sessions
      </h2>
      <p class="muted panel-lead">
        How you played vs how you ran — each session reviewed by the coach. Click a session to see
        individual hands.
      </p>
      {body}
    </section>
  );
}

type ReviewShown = { answer: SessionReview | null; failed: boolean };

function SessionRow({ session, currency }: { session: SessionSummary; currency: string | null }) {
  const [expanded, setExpanded] = useState(false);
  const [opened, setOpened] = useState(false);
  const [review, setReview] = useState<ReviewShown | null>(null);
  const base = `/api/sessions/${session.index}`;
  const reviewAction = useAction((refresh: boolean) =>
    request<SessionReview>(`${base}/review${refresh ? "?refresh=true" : ""}`),
  );
  const view = sessionRow(session, expanded, currency);
  const toggle = () => {
    setExpanded(!expanded);
    setOpened(true);
  };
  const askReview = async () => {
    const answer = await reviewAction.run(review !== null && !review.failed);
    setReview(answer !== undefined ? { answer, failed: false } : { answer: null, failed: true });
  };
  return (
    <li class="session" data-testid="session" data-index={session.index}>
      <div class="session-row">
        <button
          type="button"
          class="session-toggle"
          aria-expanded={expanded}
          aria-label={`Session ${view.index}`}
          onClick={toggle}
        >
          <span class="session-arrow" aria-hidden="true">
            {view.arrow}
          </span>
          <span class="session-index num">{view.index}</span>
          <span class="session-start num">{view.start}</span>
          <span class="session-hands num">{view.hands}</span>
          <span class="session-net" data-testid="session-net">
            <Parts parts={view.net} />
          </span>
          <span class={`session-bb num ${view.bb100.sign}`}>{view.bb100.text}</span>
        </button>
        <button
          type="button"
          class="session-review-button"
          disabled={reviewAction.busy}
          title="Coach review of this session"
          onClick={askReview}
        >
          {reviewButton(reviewAction.busy, review !== null)}
        </button>
      </div>
      {review !== null && (
        <p class="session-review" data-testid="session-review" aria-live="polite">
          {reviewText(review.answer, review.failed)}
        </p>
      )}
      {opened && (
        <div hidden={!expanded}>
          <SessionHands path={`${base}/hands`} />
        </div>
      )}
    </li>
  );
}

// The hands of one session; mounted on the first expansion and kept, so they load once.
function SessionHands({ path }: { path: string }) {
  const { data: hands, error } = useApi<SessionHand[]>(path);
  if (hands === null && error === null) {
    return (
      <p class="state-text" aria-busy="true">
        Loading hands…
      </p>
    );
  }
  if (error !== null || hands === null || hands.length === 0) {
    return <p class="state-text">No hands found.</p>;
  }
  return (
    <div class="table-scroll session-hands">
      <table class="table" data-testid="session-hands">
        <thead>
          <tr>
            <th>Time</th>
            <th>Pos</th>
            <th>Table</th>
            <th>Players</th>
            <th>Result</th>
            <th>bb</th>
            <th>SD</th>
          </tr>
        </thead>
        <tbody>
          {hands.map((hand) => {
            const row = handRow(hand);
            return (
              <tr data-hand={hand.hand_id}>
                <td class="num">{row.time}</td>
                <td>{hand.position}</td>
                <td>{hand.table}</td>
                <td class="num">{hand.num_players}</td>
                <td class={`num ${row.result.sign}`}>{row.result.text}</td>
                <td class={`num ${row.bb.sign}`}>{row.bb.text}</td>
                <td>{row.showdown}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function StudyPanel({ onOpen }: { onOpen: (handId: string) => void }) {
  const {
    data: queue,
    error,
    loading,
    reload,
  } = useApi<StudyQueue>("/api/study?limit=12&annotate_n=6");
  let body;
  if (error !== null) {
    body = (
      <EmptyState
        icon="⚠️"
        tone="warning"
        title="Couldn't load study queue"
        message="The coach is warming up. Try refreshing in a moment."
      />
    );
  } else if (queue === null) {
    body = (
      <p class="state-text" aria-busy="true">
        Finding hands worth reviewing…
      </p>
    );
  } else if (queue.count === 0 || queue.items.length === 0) {
    body = (
      <EmptyState
        icon="📚"
        title="No hands to study yet"
        message="Play a few sessions and the coach will surface your most instructive hands here — big bluffs, tough calls, spots where you got it in good or bad."
      />
    );
  } else {
    const why = missingNoteReason(queue.items);
    body = (
      <>
        <ul class="study">
          {queue.items.map((item) => {
            const view = studyItem(item);
            return (
              <li>
                <button
                  type="button"
                  class="study-item"
                  title="Open in replayer"
                  data-hand={item.hand_id}
                  onClick={() => onOpen(item.hand_id)}
                >
                  <span class="study-board num">{view.board}</span>
                  <span class="study-pot muted num">{view.pot}</span>
                  <span class={`study-net num ${view.net.sign}`}>{view.net.text}</span>
                  <span class="study-detail">{view.detail}</span>
                </button>
              </li>
            );
          })}
        </ul>
        {why !== null && <p class="muted panel-note">{why}</p>}
      </>
    );
  }
  return (
    <section class="panel" aria-labelledby="study-title" data-testid="study">
      <div class="panel-head">
        <h2 class="panel-title" id="study-title">
          📚 Study Queue
        </h2>
        <button
          type="button"
          disabled={loading}
          aria-label="Refresh the study queue"
          onClick={() => reload()}
        >
          {loading ? "…" : "↻"}
        </button>
      </div>
      <p class="muted panel-lead">Your most instructive hands, auto-surfaced. Click to replay.</p>
      {body}
    </section>
  );
}

function TiltPanel({ version }: { version: unknown }) {
  const { data: tilt, error } = useApi<TiltAnswer>("/api/tilt", [version]);
  let body;
  if (error !== null) {
    body = (
      <EmptyState
        icon="⚠️"
        tone="warning"
        title="Couldn't load tilt data"
        message="The server may be busy. Try refreshing."
      />
    );
  } else if (tilt === null) {
    body = (
      <p class="state-text" aria-busy="true">
        Analysing your play over time…
      </p>
    );
  } else if (tilt.count === 0 || tilt.reports.length === 0) {
    body = (
      <p class="positive tilt-clear">
        ✓ No tilt or fatigue pattern detected. Your play stays consistent.
      </p>
    );
  } else {
    const why = missingNoteReason(tilt.reports);
    body = (
      <>
        <ul class="tilt">
          {tilt.reports.map((report) => {
            const view = tiltReport(report);
            return (
              <li class="tilt-report" data-testid="tilt-report">
                <div class="tilt-lens">
                  <span>{view.lens}</span> <span class="muted num">{view.sample}</span>
                </div>
                {view.note !== null && <p class="tilt-note">{view.note}</p>}
                <ul class="tilt-drifts">
                  {view.drifts.map((drift) => (
                    <li class={drift.looser ? "tilt-drift looser" : "tilt-drift"}>
                      <span class="num">{drift.change}</span> <b class="num">{drift.delta}</b>
                    </li>
                  ))}
                </ul>
              </li>
            );
          })}
        </ul>
        {why !== null && <p class="muted panel-note">{why}</p>}
      </>
    );
  }
  return (
    <section class="panel" aria-labelledby="tilt-title" data-testid="tilt">
      <h2 class="panel-title" id="tilt-title">
        🎯 Tilt &amp; Fatigue Watch
      </h2>
      <p class="muted panel-lead">
        Where your OWN play drifts — leaks that hide in your lifetime average.
      </p>
      {body}
    </section>
  );
}
