// The latest session's report card (GET /api/sessions/latest/report-card): the grade in its
// colour, the skill score and the variance; when graded also the result, a "↗️ Share" button
// for the session card, the stat breakdown (worst first) and the key hands. Reloads when
// `version` changes.
import { useState } from "preact/hooks";
import { useApi } from "../frame/api";
import {
  byPenalty,
  gradeColour,
  skillScoreText,
  varianceIcon,
  type KeyHand,
  type ReportCard as Card,
} from "../lib/coach";
import { bb100Text, fixed } from "../lib/format";
import { Money } from "../widgets/Money";
import { ShareDialog } from "../widgets/ShareDialog";
import { Skeleton } from "../widgets/Skeleton";

function GradeCircle({ grade }: { grade: string }) {
  return (
    <span
      class="grade-circle"
      data-testid="grade-circle"
      style={{ borderColor: `var(${gradeColour(grade)})`, color: `var(${gradeColour(grade)})` }}
    >
      {grade}
    </span>
  );
}

interface KeyHandProps {
  icon: string;
  hand: KeyHand;
  sign: string;
  currency?: string;
}

function KeyHandRow({ icon, hand, sign, currency }: KeyHandProps) {
  return (
    <li class="key-hand" data-testid="key-hand">
      <span aria-hidden="true">{icon}</span>
      <span>{hand.description}</span>
      <span class={`num ${sign}`}>
        <Money cents={hand.net_cents} currency={currency} />
      </span>
    </li>
  );
}

export function ReportCard({ version }: { version: unknown }) {
  const { data: card, error } = useApi<Card>("/api/sessions/latest/report-card", [version]);
  const [sharing, setSharing] = useState(false);

  if (error !== null) return <p class="muted">Report card unavailable.</p>;
  if (card === null) return <Skeleton bars={4} />;
  const variance = varianceIcon(card.variance_label);
  if (!card.graded) {
    return (
      <div class="report-card" data-testid="report-card">
        <div class="report-head">
          <GradeCircle grade={card.grade} />
          <div>
            <p class="report-summary">{card.summary}</p>
            <p class="muted">{card.variance_note}</p>
          </div>
        </div>
      </div>
    );
  }
  return (
    <div class="report-card" data-testid="report-card">
      <div class="report-head">
        <GradeCircle grade={card.grade} />
        <div class="report-score">
          <div class="report-skill" data-testid="report-skill">
            Skill: {skillScoreText(card.skill_score)}/100
          </div>
          <div class={variance.tone} data-testid="report-variance">
            {variance.icon} {card.variance_label}
          </div>
        </div>
        <div class="report-result">
          <span class="report-net" data-testid="report-net">
            <Money cents={card.net_cents} currency={card.currency} signed />
          </span>
          <span class={card.bb_per_100 >= 0 ? "positive num" : "negative num"}>
            {bb100Text(card.bb_per_100)}
          </span>
          <span class="muted num">{card.hands} hands</span>
          <button type="button" title="Share session card" onClick={() => setSharing(true)}>
            ↗️ Share
          </button>
        </div>
      </div>
      <p class="report-summary">{card.summary}</p>
      <p class="muted">{card.variance_note}</p>
      <h3 class="report-section">Stat Breakdown</h3>
      <table class="table stat-breakdown">
        <tbody>
          {byPenalty(card.stat_grades).map((row) => (
            <tr class={row.penalty > 0 ? "off-band" : undefined} data-testid="stat-grade">
              <td>{row.stat}</td>
              <td class="num">{fixed(row.value, 1)}</td>
              <td class="muted num">
                healthy {fixed(row.low, 0)}–{fixed(row.high, 0)}
              </td>
              <td class="stat-letter" style={{ color: `var(${gradeColour(row.grade)})` }}>
                {row.grade}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {(card.biggest_win || card.biggest_loss) && (
        <>
          <h3 class="report-section">Key Hands</h3>
          <ul class="key-hands">
            {card.biggest_win && (
              <KeyHandRow
                icon="🏆"
                hand={card.biggest_win}
                sign="positive"
                currency={card.currency}
              />
            )}
            {card.biggest_loss && (
              <KeyHandRow
                icon="💸"
                hand={card.biggest_loss}
                sign="negative"
                currency={card.currency}
              />
            )}
          </ul>
        </>
      )}
      {sharing && <ShareDialog card={card} onClose={() => setSharing(false)} />}
    </div>
  );
}
